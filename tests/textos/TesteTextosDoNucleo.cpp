// The core's words live in its text layer: files named Textos* and the period's report (Relatorio).
// Every other source of the core holds no sentence for people, only data (keys, names of columns,
// SQL, formats), so that the window, the command line, the CSV and the JSON all take their wording
// from one place.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Literal {
    int linha;
    std::string texto;  // as written between the quotes, escapes and all
};

// The string literals of a C++ source, outside comments and character literals; a raw string whole.
std::vector<Literal> Literais(const std::string& s) {
    std::vector<Literal> v;
    int linha = 1;
    const auto pular = [&](std::size_t de, std::size_t ate) {
        linha += static_cast<int>(std::count(s.begin() + static_cast<std::ptrdiff_t>(de),
                                             s.begin() + static_cast<std::ptrdiff_t>(std::min(ate, s.size())), '\n'));
    };
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            const std::size_t fim = s.find('\n', i);
            i = fim == std::string::npos ? s.size() : fim;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t fim = std::min(s.find("*/", i + 2), s.size() - 2) + 2;
            pular(i, fim);
            i = fim;
        } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))) {
            const std::size_t abre = s.find('(', i);
            const std::string fecho = ")" + s.substr(i + 2, abre - i - 2) + "\"";
            const std::size_t fim = s.find(fecho, abre);
            v.push_back({linha, s.substr(abre + 1, fim - abre - 1)});
            pular(i, fim);
            i = fim + fecho.size();
        } else if (s[i] == '"' || s[i] == '\'') {
            const char aspa = s[i];
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != aspa) j += s[j] == '\\' ? 2 : 1;
            if (aspa == '"') v.push_back({linha, s.substr(i + 1, j - i - 1)});
            pular(i, j);
            i = j + 1;
        } else {
            if (s[i] == '\n') ++linha;
            ++i;
        }
    }
    return v;
}

// A text for people: it holds a letter outside ASCII (every accent, "→", "—") or a word and a
// blank. Single words and symbols are the data of formats and keys.
bool Frase(const std::string& t) {
    const bool acento = std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const bool letra =
        std::any_of(t.begin(), t.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    return acento || (letra && t.find(' ') != std::string::npos);
}

bool DaCamadaDeTextos(const fs::path& p) {
    const std::string nome = p.filename().string();
    return nome.starts_with("Textos") || p.stem() == "Relatorio";
}

// Data outside the text layer that reads like words, each with why it is data.
const std::map<std::string, std::set<std::string>> kDados = {
    // The name each installation's key is told by: another text would rename every key.
    {"ChaveDoSelo.cpp", {"verificaecf: o nome da chave dos registros"}},
    // The time a record keeps.
    {"PastaDeRegistros.cpp", {"%Y-%m-%d %H:%M:%S"}},
    // The SQL a record keeps to undo its correction by hand.
    {"RegistroEmJson.cpp", {"START TRANSACTION;\\n", "UPDATE itens SET ", " WHERE idItem = ", " AND "}},
};

std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

TEST(TextosDoNucleo, OLeitorDeLiteraisAchaSoAsFrases) {
    struct Caso {
        const char* fonte;
        std::vector<std::string> frases;
    };
    const Caso casos[] = {
        {"throw Erro(\"Nada a gravar\");", {"Nada a gravar"}},
        {"j[\"id_item\"] = a.idItem; const char* c = \"valUn\";", {}},
        {"// \"um comentário com acento\"\nint x; /* \"outro\n comentário\" */", {}},
        {"char a = '\"'; f(\"com \\\"aspas\\\" dentro\");", {"com \\\"aspas\\\" dentro"}},
        {"g(R\"x(a \"frase\" crua)x\", \"Acréscimos\");", {"a \"frase\" crua", "Acréscimos"}},
        {"h(\"→\", \"; \", \": \", \"S\");", {"→"}},
    };
    for (const Caso& c : casos) {
        std::vector<std::string> frases;
        for (const Literal& l : Literais(c.fonte))
            if (Frase(l.texto)) frases.push_back(l.texto);
        EXPECT_EQ(frases, c.frases) << c.fonte;
    }
    const std::vector<Literal> linhas = Literais("a;\n/* b\n c */ \"uma frase\"\n\"outra frase\"");
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].linha, 3);
    EXPECT_EQ(linhas[1].linha, 4);
}

TEST(TextosDoNucleo, NenhumaFraseForaDaCamadaDeTextos) {
    const fs::path nucleo = fs::path(VERIFICAECF_SOURCE_DIR) / "verificacao";
    std::vector<std::string> fora;
    std::map<std::string, std::set<std::string>> usados;
    std::size_t arquivos = 0, textos = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(nucleo)) {
        const fs::path& p = e.path();
        if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        if (DaCamadaDeTextos(p)) {
            ++textos;
            continue;
        }
        ++arquivos;
        const std::string nome = p.filename().string();
        const auto dados = kDados.find(nome);
        for (const Literal& l : Literais(Ler(p))) {
            if (!Frase(l.texto)) continue;
            if (dados != kDados.end() && dados->second.count(l.texto)) {
                usados[nome].insert(l.texto);
                continue;
            }
            fora.push_back(fs::relative(p, nucleo).string() + ":" + std::to_string(l.linha) + ": \"" + l.texto + "\"");
        }
    }
    EXPECT_GT(arquivos, 10u);
    EXPECT_GT(textos, 5u);
    EXPECT_EQ(fora, std::vector<std::string>{}) << "texts for people belong in the core's Textos* files";
    // Every datum allowed is still there: the list says what the sources hold, nothing more.
    EXPECT_EQ(usados, kDados);
}

}  // namespace
