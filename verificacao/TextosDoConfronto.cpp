#include "TextosDoConfronto.h"

#include <vector>

#include "Relatorio.h"
#include "Textos.h"

const char* NomeDoNivel(NivelDoAchado n) {
    switch (n) {
        case NivelDoAchado::Reducao: return "redução";
        case NivelDoAchado::Cupom: return "cupom";
        case NivelDoAchado::Item: return "item";
    }
    return "";
}

std::string NomeCompletoDoAchado(const Achado& a) {
    std::string n = NomeDoAchado(a.tipo);
    if (a.total) n += std::string(" (") + RotuloDoTotal(*a.total) + ")";
    return n;
}

std::string TextoDoValor(const Achado& a, const std::optional<Currency>& v, char separador) {
    if (!v) return "";
    switch (a.tipo) {
        case TipoDeAchado::CooDaReducao:
        case TipoDeAchado::InicioDaFaixa:
        case TipoDeAchado::CcfDoCupom: return std::to_string(v->Count() / 10000);
        case TipoDeAchado::CancelamentoDoCupom:
        case TipoDeAchado::CancelamentoDoItem: return v->Count() ? "cancelado" : "não cancelado";
        default: return DecimalExato(*v, separador);
    }
}

bool MoveTotais(const Achado& a) {
    for (const Currency& c : a.efeito)
        if (c != Currency()) return true;
    return false;
}

std::string ResumoDoConfronto(const Confronto& c) {
    std::size_t comDiferencas = 0;
    for (const DiaConfrontado& d : c.dias) comDiferencas += !d.achados.empty();
    const std::size_t conferem = c.dias.size() - comDiferencas;
    return Contado(c.dias.size(), "redução confrontada", "reduções confrontadas") + ": " +
           Contado(conferem, "confere", "conferem") + ", " + std::to_string(comDiferencas) + " com diferenças; " +
           Contado(c.Achados(), "achado", "achados") + ".";
}

std::string CsvDoConfronto(const Confronto& c) {
    std::string out = "serie;crz;data;nivel;achado;total;coo;ccf;item;arquivo;banco";
    for (int k = 0; k < kTotais; ++k) out += std::string(";") + ChaveDoTotal(static_cast<Total>(k));
    out += ";id_item\r\n";
    for (const DiaConfrontado& d : c.dias)
        for (const Achado& a : d.achados) {
            std::vector<std::string> campos = {c.serie,
                                               std::to_string(d.crz),
                                               TextoIso(d.dia),
                                               NomeDoNivel(NivelDe(a.tipo)),
                                               NomeDoAchado(a.tipo),
                                               a.total ? ChaveDoTotal(*a.total) : "",
                                               a.coo ? std::to_string(a.coo) : "",
                                               a.coo ? std::to_string(a.ccf) : "",
                                               a.numItem ? std::to_string(a.numItem) : "",
                                               TextoDoValor(a, a.arquivo, ','),
                                               TextoDoValor(a, a.banco, ',')};
            for (int k = 0; k < kTotais; ++k) campos.push_back(DecimalExato(a.efeito[k], ','));
            campos.push_back(a.idItem ? std::to_string(a.idItem) : "");
            for (std::size_t i = 0; i < campos.size(); ++i) out += (i ? ";" : "") + CampoCsv(campos[i]);
            out += "\r\n";
        }
    return out;
}
