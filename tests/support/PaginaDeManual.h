#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A program's options as its --help lists them, and the items of its manual page: a test that sees
// every option of the one among the other's items keeps the page the program's whole reference.

// The option names of the lines that start with "  -", as CLI11 ("  -h,--help   ...") and Qt
// ("  -h, --help   ...", "  --data <data>") write them; their values' placeholders left out.
inline std::vector<std::string> OpcoesDaAjuda(const std::string& ajuda) {
    std::vector<std::string> nomes;
    std::istringstream linhas(ajuda);
    for (std::string linha; std::getline(linhas, linha);) {
        if (linha.rfind("  -", 0) != 0) continue;
        std::istringstream palavras(linha);
        for (std::string palavra; palavras >> palavra && palavra[0] == '-';) {
            std::istringstream partes(palavra);
            for (std::string nome; std::getline(partes, nome, ',');)
                if (!nome.empty()) nomes.push_back(nome);
        }
    }
    return nomes;
}

// The commands under the heading "Comandos:" of a CLI11 help, up to the blank line after them.
inline std::vector<std::string> ComandosDaAjuda(const std::string& ajuda) {
    std::vector<std::string> comandos;
    std::istringstream linhas(ajuda);
    bool dentro = false;
    for (std::string linha; std::getline(linhas, linha);) {
        if (linha == "Comandos:") {
            dentro = true;
        } else if (dentro && linha.empty()) {
            break;
        } else if (dentro && linha.rfind("  ", 0) == 0 && linha[2] != ' ') {
            comandos.push_back(linha.substr(2, linha.find(' ', 2) - 2));
        }
    }
    return comandos;
}

// Every word of the tag lines of a troff manual page's items (the line after each ".TP"), with
// troff's escapes of '-' and of fonts undone: "\-\-porta", ".BR \-h \", \" \-\-help" give
// "--porta", "-h" and "--help".
inline std::set<std::string> ItensDaPagina(const std::string& caminho) {
    std::ifstream arquivo(caminho);
    std::set<std::string> itens;
    bool rotulo = false;
    for (std::string linha; std::getline(arquivo, linha);) {
        if (rotulo && !linha.empty() && linha[0] == '.') {
            std::string limpa;
            for (std::size_t i = linha.find(' '); i != std::string::npos && i < linha.size(); ++i) {
                if (linha[i] == '\\' && i + 1 < linha.size() && linha[i + 1] == '-') {
                    limpa += '-';
                    ++i;
                } else if (linha[i] == '\\' && i + 2 < linha.size() && linha[i + 1] == 'f') {
                    i += 2;
                } else {
                    limpa += linha[i] == '"' || linha[i] == ',' || linha[i] == '|' ? ' ' : linha[i];
                }
            }
            std::istringstream palavras(limpa);
            for (std::string palavra; palavras >> palavra;) itens.insert(palavra);
        }
        rotulo = linha == ".TP";
    }
    return itens;
}
