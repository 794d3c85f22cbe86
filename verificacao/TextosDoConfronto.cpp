/*
 * Turns the findings of a confrontation between the printer's file and the database into
 * Portuguese phrases, summaries and CSV. The small name functions give each kind and level its
 * words, and the phrase, summary and CSV builders are put together from them. Each function works
 * only on its arguments; the one thing kept between calls is a constant table of singular and
 * plural names. The CSV uses the same names and value texts as the phrases, so a change of wording
 * reaches both.
 */
#include "TextosDoConfronto.h"

#include <map>
#include <vector>

#include "Relatorio.h"
#include "Textos.h"

// These words also fill the "achado" column of CsvDoConfronto, so rewording one changes the
// exported data. The switch has no default; a kind without a case falls through to "".
const char* NomeDoAchado(TipoDeAchado t) {
    switch (t) {
        case TipoDeAchado::ReducaoFaltaNoBanco: return "redução falta no banco";
        case TipoDeAchado::ReducaoFaltaNoArquivo: return "redução falta no arquivo";
        case TipoDeAchado::TotalDaReducao: return "total da redução";
        case TipoDeAchado::CooDaReducao: return "COO da redução";
        case TipoDeAchado::InicioDaFaixa: return "início da faixa de COO";
        case TipoDeAchado::CupomFaltaNoBanco: return "cupom falta no banco";
        case TipoDeAchado::CupomFaltaNoArquivo: return "cupom falta no arquivo";
        case TipoDeAchado::CcfDoCupom: return "CCF do cupom";
        case TipoDeAchado::CancelamentoDoCupom: return "cancelamento do cupom";
        case TipoDeAchado::DescontoNoSubtotal: return "desconto no subtotal";
        case TipoDeAchado::AcrescimoNoSubtotal: return "acréscimo no subtotal";
        case TipoDeAchado::TotalDoCupom: return "total guardado do cupom";
        case TipoDeAchado::ItensDoCupom: return "número de itens";
        case TipoDeAchado::ItemFaltaNoBanco: return "item falta no banco";
        case TipoDeAchado::ItemFaltaNoArquivo: return "item falta no arquivo";
        case TipoDeAchado::Quantidade: return "quantidade";
        case TipoDeAchado::ValorUnitario: return "valor unitário";
        case TipoDeAchado::Desconto: return "desconto";
        case TipoDeAchado::Acrescimo: return "acréscimo";
        case TipoDeAchado::CancelamentoDoItem: return "cancelamento do item";
    }
    return "";
}

const char* NomeDoNivel(NivelDoAchado n) {
    switch (n) {
        case NivelDoAchado::Reducao: return "redução";
        case NivelDoAchado::Cupom: return "cupom";
        case NivelDoAchado::Item: return "item";
    }
    return "";
}

// Only a finding that carries a total gets the parentheses; the others keep the bare name of their
// kind.
std::string NomeCompletoDoAchado(const Achado& a) {
    std::string n = NomeDoAchado(a.tipo);
    if (a.total) n += std::string(" (") + RotuloDoTotal(*a.total) + ")";
    return n;
}

// The kind decides how the number reads, since counters, flags and money all travel as Currency.
std::string TextoDoValor(const Achado& a, const std::optional<Currency>& v, char separador) {
    if (!v) return "";
    switch (a.tipo) {
        case TipoDeAchado::CooDaReducao:
        case TipoDeAchado::InicioDaFaixa:
        // Currency counts ten-thousandths, so a COO of 107 is held as 1070000 and the integer
        // division gives back "107" without decimals.
        case TipoDeAchado::CcfDoCupom: return std::to_string(v->Count() / 10000);
        // The flag travels as a number: zero is not cancelled, anything else is.
        case TipoDeAchado::CancelamentoDoCupom:
        case TipoDeAchado::CancelamentoDoItem: return v->Count() ? "cancelado" : "não cancelado";
        default: return DecimalExato(*v, separador);
    }
}

// Builds the place first, then the fact. An item finding with COO 108 and item 2 gets "cupom COO
// 108 item 2: "; a finding at reduction level gets no place at all.
std::string FraseDoAchado(const Achado& a) {
    std::string onde;
    if (NivelDe(a.tipo) != NivelDoAchado::Reducao) onde = "cupom COO " + std::to_string(a.coo);
    if (NivelDe(a.tipo) == NivelDoAchado::Item) onde += " item " + std::to_string(a.numItem);
    std::string t = onde.empty() ? "" : onde + ": ";
    // An absence has no pair of values to compare, so these kinds return here. The place already
    // says whether a coupon or an item is missing; a reduction has no place, so its full name is
    // used.
    switch (a.tipo) {
        case TipoDeAchado::CupomFaltaNoBanco:
        case TipoDeAchado::ItemFaltaNoBanco: return t + "falta no banco";
        case TipoDeAchado::CupomFaltaNoArquivo:
        case TipoDeAchado::ItemFaltaNoArquivo: return t + "falta no arquivo";
        case TipoDeAchado::ReducaoFaltaNoBanco:
        case TipoDeAchado::ReducaoFaltaNoArquivo: return NomeDoAchado(a.tipo);
        default: break;
    }
    // An absent value shows as a dash, because TextoDoValor's "" would leave a gap in the
    // sentence; the CSV keeps the empty text.
    const auto valor = [&](const std::optional<Currency>& v) { return v ? TextoDoValor(a, v, ',') : std::string("—"); };
    // The database side of a subtotal discount or surcharge is worded as coming from the items,
    // hence "nos itens" instead of "no banco".
    const bool subtotal = a.tipo == TipoDeAchado::DescontoNoSubtotal || a.tipo == TipoDeAchado::AcrescimoNoSubtotal;
    return t + NomeCompletoDoAchado(a) + " " + valor(a.arquivo) + " no arquivo, " + valor(a.banco) +
           (subtotal ? " nos itens" : " no banco");
}

// Kinds left out of the table are not counted: besides the reduction's absence, these are
// TotalDoCupom and ItensDoCupom. A new kind stays out of the summary until it gets an entry here.
std::string ResumoDosAchados(const DiaConfrontado& d) {
    // Each kind in one and in more than one.
    static const std::map<TipoDeAchado, std::pair<const char*, const char*>> nomes = {
        {TipoDeAchado::TotalDaReducao, {"total da redução", "totais da redução"}},
        {TipoDeAchado::CooDaReducao, {"COO da redução", "COO da redução"}},
        {TipoDeAchado::InicioDaFaixa, {"início da faixa de COO", "inícios da faixa de COO"}},
        {TipoDeAchado::CupomFaltaNoBanco, {"cupom falta no banco", "cupons faltam no banco"}},
        {TipoDeAchado::CupomFaltaNoArquivo, {"cupom falta no arquivo", "cupons faltam no arquivo"}},
        {TipoDeAchado::CcfDoCupom, {"CCF de cupom", "CCFs de cupons"}},
        {TipoDeAchado::CancelamentoDoCupom, {"cancelamento de cupom", "cancelamentos de cupons"}},
        {TipoDeAchado::DescontoNoSubtotal, {"desconto no subtotal", "descontos no subtotal"}},
        {TipoDeAchado::AcrescimoNoSubtotal, {"acréscimo no subtotal", "acréscimos no subtotal"}},
        {TipoDeAchado::ItemFaltaNoBanco, {"item falta no banco", "itens faltam no banco"}},
        {TipoDeAchado::ItemFaltaNoArquivo, {"item falta no arquivo", "itens faltam no arquivo"}},
        {TipoDeAchado::Quantidade, {"quantidade", "quantidades"}},
        {TipoDeAchado::ValorUnitario, {"valor unitário", "valores unitários"}},
        {TipoDeAchado::Desconto, {"desconto de item", "descontos de itens"}},
        {TipoDeAchado::Acrescimo, {"acréscimo de item", "acréscimos de itens"}},
        {TipoDeAchado::CancelamentoDoItem, {"cancelamento de item", "cancelamentos de itens"}},
    };
    // An ordered map, so the kinds come out in the order of the enum, whatever the order of the
    // findings. The filter below also guarantees that nomes.at finds each key and does not throw.
    std::map<TipoDeAchado, int> contagem;
    for (const Achado& a : d.achados)
        if (nomes.count(a.tipo)) ++contagem[a.tipo];
    std::string t;
    for (const auto& [tipo, n] : contagem) {
        const auto& [um, varios] = nomes.at(tipo);
        t += (t.empty() ? "" : ", ") + Contado(static_cast<std::size_t>(n), um, varios);
    }
    return t;
}

// One non-zero effect is enough. The effects are not added up, so +1,00 in one total and -1,00 in
// another still count as moving.
bool MoveTotais(const Achado& a) {
    for (const Currency& c : a.efeito)
        if (c != Currency()) return true;
    return false;
}

// Several reasons can hold at once; they are joined in the order of d.naoSoma, and an empty list
// gives "".
std::string TextoDeNaoSomar(const DiaConfrontado& d) {
    const auto faixa = [](FaixaCoo f) { return std::to_string(f.cooInicial) + " a " + std::to_string(f.cooFinal); };
    std::string t;
    for (const MotivoDeNaoSomar m : d.naoSoma) {
        std::string motivo;
        switch (m) {
            case MotivoDeNaoSomar::SemReducaoNoArquivo: motivo = "o arquivo não tem esta redução"; break;
            case MotivoDeNaoSomar::SemReducaoNoBanco:
                motivo = "o banco não tem esta redução: \"Filtrar\" não mostra o dia";
                break;
            case MotivoDeNaoSomar::OutraFaixa:
                // Both ranges are written out so that the reader can compare them, each as "101 a
                // 185".
                motivo = "a faixa de COO do banco (" + faixa(d.faixaBanco) + ") não é a do arquivo (" +
                         faixa(d.faixaArquivo) + "): \"Filtrar\" soma os documentos de outra faixa";
                break;
            case MotivoDeNaoSomar::ItensDoArquivo:
                motivo = std::string("os itens do arquivo, cada valor levado a centavos por ") + NomeDaRegra(d.regra) +
                         ", não somam os totais da redução do arquivo";
                break;
            case MotivoDeNaoSomar::Outro: motivo = "os achados não somam a diferença de \"Filtrar\""; break;
        }
        t += (t.empty() ? "" : "; ") + motivo;
    }
    return t;
}

std::string TextoDoArquivoIlegivel(const std::string& caminho) { return caminho + ": não foi possível ler o arquivo"; }

// A reduction counts as differing when its achados list is not empty. One that has only stored
// coupon totals still counts among those that agree, which is why those totals get a clause of
// their own.
std::string ResumoDoConfronto(const Confronto& c) {
    std::size_t comDiferencas = 0;
    // The comparison adds 0 or 1: with 12 reductions of which 1 has findings, comDiferencas is 1
    // and conferem 11.
    for (const DiaConfrontado& d : c.dias) comDiferencas += !d.achados.empty();
    const std::size_t conferem = c.dias.size() - comDiferencas;
    std::string t = Contado(c.dias.size(), "redução confrontada", "reduções confrontadas") + ": " +
                    Contado(conferem, "confere", "conferem") + ", " + std::to_string(comDiferencas) +
                    " com diferenças; " + Contado(c.Achados(), "achado", "achados");
    // The clause appears only when there is something to count, so a summary without stored totals
    // ends at the findings.
    if (const std::size_t g = c.TotaisGuardados())
        t += "; " + Contado(g, "total guardado de cupom", "totais guardados de cupons") + " à parte";
    return t;
}

// The header is written by hand around the totals' keys. Its columns must keep the order of the
// fields pushed below: eleven fixed ones, one per total, then id_item.
std::string CsvDoConfronto(const Confronto& c) {
    std::string out = "serie;crz;data;nivel;achado;total;coo;ccf;item;arquivo;banco";
    for (int k = 0; k < kTotais; ++k) out += std::string(";") + ChaveDoTotal(static_cast<Total>(k));
    out += ";id_item\r\n";
    for (const DiaConfrontado& d : c.dias)
        for (const std::vector<Achado>* lista : {&d.achados, &d.totaisGuardados})
            for (const Achado& a : *lista) {
                // A zero counter means "does not apply" and leaves its field empty. The CCF
                // depends on the COO instead of on itself, so a coupon with a COO and a CCF of 0
                // shows "0".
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
                // The effects are written even when zero, unlike the counters, so these columns
                // hold a number on each line.
                for (int k = 0; k < kTotais; ++k) campos.push_back(DecimalExato(a.efeito[k], ','));
                campos.push_back(a.idItem ? std::to_string(a.idItem) : "");
                // Each field goes through CampoCsv before it is joined; the separator is added
                // outside it and only between fields, never after the last.
                for (std::size_t i = 0; i < campos.size(); ++i) out += (i ? ";" : "") + CampoCsv(campos[i]);
                out += "\r\n";
            }
    return out;
}
