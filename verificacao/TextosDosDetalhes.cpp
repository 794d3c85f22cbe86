/*
 * Puts the details of one printer-day's verification into words, as a full text report, a JSON
 * object and a CSV of its coupons. The figures and causes arrive already worked out in Detalhes;
 * the code here chooses wording, signs and order. Readings go through TextoDaLeitura, which hands
 * a differing total to TextoDoTotal, and that names its causes by looking them up in the lists of
 * the same Detalhes. The report and the JSON share these sentences, while the JSON and the CSV use
 * ChaveDoTotal's keys where the report uses display names. No state is kept between calls.
 */
#include "TextosDosDetalhes.h"

#include <charconv>

#include "Relatorio.h"
#include "TextosDaCorrecao.h"

namespace {

// Money for people and for the CSV, with a decimal comma; the JSON does its own conversion with a
// point.
std::string Valor(Currency c) { return DecimalExato(c, ','); }

// Changes only an unaccented a to z in the first byte, so a text that begins with an accented
// letter comes back as it was. The phrases passed here begin with "o", "os" or "um".
std::string Maiuscula(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

const char* Situacao(const CupomFaltando& f) {
    switch (f.situacao) {
        case CupomFaltando::Situacao::ForaDaBase: return "não está na base";
        case CupomFaltando::Situacao::SemItens: return "não tem itens";
        case CupomFaltando::Situacao::ForaDaSelecao: return "está fora da seleção";
    }
    return "";
}

// The reason in parentheses needs both the situation and the document: a coupon that is not in the
// database, or has no items, gets only its situation.
std::string FatoDoFaltando(const CupomFaltando& f) {
    std::string t = "o cupom CCF " + std::to_string(f.ccf) + " " + Situacao(f);
    if (f.situacao == CupomFaltando::Situacao::ForaDaSelecao && f.documento)
        t += " (" + MotivoDeFora(*f.documento) + ")";
    return t;
}

// A discount or surcharge of the reading: "um desconto de 1,50 que falta nos itens".
std::string Perdido(const char* nome, Currency valor) {
    // The sign gives the direction and the amount is shown without it: 1,50 reads "um desconto de
    // 1,50 que falta nos itens", and -1,50 reads "um desconto de 1,50 a mais nos itens".
    return std::string("um ") + nome + " de " + Valor(Modulo(valor)) +
           (valor > Currency() ? " que falta nos itens" : " a mais nos itens");
}

// A fact of a reading as it is named there.
std::string NomeDaCausa(const Detalhes& d, const CausaLida& c) {
    // c.indice is a position in fora, subtotais or precos, depending on the type, and is used
    // without a range check. A cause must therefore be named with the same Detalhes it was built
    // for, with those lists unchanged in order. The group types use only the list's size, and the
    // lost discount and surcharge only c.quantia.
    switch (c.tipo) {
        case CausaLida::Tipo::DocumentoFora: {
            const DocumentoFora& f = d.fora[c.indice];
            std::string nome = "o documento COO " + std::to_string(f.coo);
            if (f.ccf) nome += " (CCF " + std::to_string(f.ccf) + ")";
            // The comma at the end closes the aside, because the caller goes on with " soma " and
            // a value. The subtotal's phrase ends the same way.
            return nome + ", fora da seleção por " + MotivoDeFora(f) + ",";
        }
        case CausaLida::Tipo::DocumentosFora:
            return "os " + std::to_string(d.fora.size()) + " documentos fora da seleção juntos";
        case CausaLida::Tipo::Subtotal: {
            const SubtotalDivergente& s = d.subtotais[c.indice];
            return "o item " + std::to_string(s.idItem) + " do cupom CCF " + std::to_string(s.ccf) +
                   ", contado pelo subtotal gravado (" + Valor(s.subTotal) + " em vez de " + Valor(s.calculado) + "),";
        }
        case CausaLida::Tipo::Subtotais:
            return "os " + std::to_string(d.subtotais.size()) + " itens contados pelos subtotais gravados juntos";
        case CausaLida::Tipo::Preco: {
            const PrecoForaDoPadrao& p = d.precos[c.indice];
            return "o item " + std::to_string(p.idItem) + " do cupom CCF " + std::to_string(p.ccf) +
                   " pelo preço habitual do produto " + std::to_string(p.idProduto) + " (" + Valor(p.habitual.valUn) +
                   " em vez de " + Valor(p.valUn) + ")";
        }
        case CausaLida::Tipo::Precos:
            return "os " + std::to_string(d.precos.size()) + " itens fora do preço habitual juntos";
        case CausaLida::Tipo::AcrescimoPerdido: return Perdido("acréscimo", c.quantia);
        case CausaLida::Tipo::DescontoPerdido: return Perdido("desconto", c.quantia);
    }
    return "";
}

// Where the database alone cannot say more.
constexpr const char* kConfronte = "confronte com o arquivo da impressora";

// A differing total's reading.
std::string TextoDoTotal(const Detalhes& d, const LeituraDoDia& x) {
    // The sentence opens with the direction of the difference: above zero the items fall short
    // ("faltam"), otherwise they exceed ("sobram"), with the amount unsigned. Explanations follow
    // in a fixed order: single causes, pairs, the other rule, missing coupons, and last that no
    // cause was found.
    const Total tk = x.total;
    const Currency dif = x.diferenca;
    const std::string nome = NomeDoTotal(tk);
    std::string l = nome + ": " + (dif > Currency() ? "faltam " : "sobram ") + Valor(Modulo(dif)) + " nos itens.";
    // Causes that explain the difference only together take over the whole reading: the function
    // returns here and the alternatives below are not written.
    if (!x.juntas.empty()) {
        for (std::size_t i = 0; i < x.juntas.size(); ++i) {
            const std::string causa = NomeDaCausa(d, x.juntas[i]);
            // The first cause follows a space and is capitalised, the last follows " e " and those
            // between follow a comma. Three causes read "A soma 1,00, b soma 2,00 e c soma 3,00:
            // juntos somam 6,00". The test for the first comes before the test for the last, so a
            // lone cause gets the space.
            l += std::string(i == 0                     ? " "
                             : i + 1 == x.juntas.size() ? " e "
                                                        : ", ") +
                 (i == 0 ? Maiuscula(causa) : causa) + " soma " + Valor(x.juntas[i].valor);
        }
        // The joint sum is dif with its sign, unlike the opening, so that it matches the causes'
        // values, which are also written signed.
        return l + (x.juntas.size() > 1 ? ": juntos somam " + Valor(dif) + ", e com eles " + nome + " confere."
                                        : ": com ele, " + nome + " confere.");
    }
    // Each of these is enough on its own, so they are offered as alternatives with "Ou:" and not
    // added up. A group cause takes the plural verb and pronoun.
    for (std::size_t i = 0; i < x.unicas.size(); ++i) {
        const CausaLida& c = x.unicas[i];
        l += std::string(i ? " Ou: " : " ") + Maiuscula(NomeDaCausa(d, c)) + (c.Grupo() ? " somam " : " soma ") +
             Valor(c.valor) + (c.Grupo() ? ": com eles, " : ": com ele, ") + nome + " confere.";
    }
    // Here outrasUnicas is only a number: further causes with the same sum are counted but not
    // named.
    if (x.outrasUnicas) l += " E outras " + std::to_string(x.outrasUnicas) + " causas da mesma soma.";
    // Both members of a pair are needed to reach the difference, but the pairs are alternatives to
    // each other.
    for (std::size_t i = 0; i < x.pares.size(); ++i) {
        const auto& [a, b] = x.pares[i];
        l += std::string(i ? " Ou: " : " ") + Maiuscula(NomeDaCausa(d, a)) + " soma " + Valor(a.valor) + " e " +
             NomeDaCausa(d, b) + " soma " + Valor(b.valor) + ": juntos somam " + Valor(dif) + ", e com eles " + nome +
             " confere.";
    }
    // The total under the other rule is shown next to the claim, so the reader can compare it with
    // the reduction.
    if (x.confereNaOutraRegra)
        l += std::string(" Em ") + NomeDaRegra(OutraRegra(d.regra)) + ", " + nome + " confere (" +
             Valor(d.totaisOutraRegra[tk]) + ").";
    // The flag belongs to this total, but the list is the day's: all the missing coupons go into
    // one sentence, joined by "; ", with only the first letter capitalised.
    if (x.faltando) {
        std::string fatos;
        for (const CupomFaltando& f : d.faltando) fatos += (fatos.empty() ? "" : "; ") + FatoDoFaltando(f);
        l += " " + Maiuscula(fatos) + ".";
    }
    if (x.semCausa) l += " Nenhuma causa encontrada nos dados para " + Valor(Modulo(dif)) + ": " + kConfronte + ".";
    return l;
}

}  // namespace

// A document can be out for its type, its state or both, as in "tipo X; estado Y". A state without
// a value reads "estado nulo", which keeps it apart from an empty one. With neither flag set the
// result is "".
std::string MotivoDeFora(const DocumentoFora& f) {
    std::string m;
    if (f.foraPeloTipo) m = "tipo " + f.tpNota;
    if (f.foraPeloEstado)
        m += (m.empty() ? "" : "; ") + (f.estado ? "estado " + *f.estado : std::string("estado nulo"));
    return m;
}

// Only the Total type needs the causes; the other types need at most the day's rule and the
// reading's own flags.
std::string TextoDaLeitura(const Detalhes& d, const LeituraDoDia& l) {
    switch (l.tipo) {
        case LeituraDoDia::Tipo::DadosMudaram:
            return "Os itens mudaram desde o último Filtrar: estes detalhes são dos dados de agora.";
        case LeituraDoDia::Tipo::TodosConferem:
            return std::string("Todos os totais conferem em ") + NomeDaRegra(d.regra) + ".";
        // The guess about the printer follows the other rule, the one under which the totals
        // agree: if the day was verified by rounding and agrees by truncation, the text says
        // "trunca".
        case LeituraDoDia::Tipo::TodosNaOutraRegra: {
            const Regra outra = OutraRegra(d.regra);
            return std::string("Todos os totais conferem em ") + NomeDaRegra(outra) + ": a impressora provavelmente " +
                   (outra == Regra::Truncamento ? "trunca." : "arredonda.");
        }
        case LeituraDoDia::Tipo::Total: return TextoDoTotal(d, l);
        case LeituraDoDia::Tipo::DeQueItens:
            // The wording says "acima", so this reading has to come after those that mention the
            // discount or surcharge. With neither flag set it would take the surcharge's wording.
            return std::string(l.desconto && l.acrescimo ? "De que itens são o desconto e o acréscimo acima"
                               : l.desconto              ? "De que item é o desconto acima"
                                                         : "De que item é o acréscimo acima") +
                   ", os dados não dizem: " + kConfronte + ".";
    }
    return "";
}

// One sentence per reading, in the order of d.leituras, which the sentences rely on when they
// refer to what is above.
std::vector<std::string> LeiturasEmTexto(const Detalhes& d) {
    std::vector<std::string> v;
    for (const LeituraDoDia& l : d.leituras) v.push_back(TextoDaLeitura(d, l));
    return v;
}

namespace {

std::string ListaDeTotais(const std::vector<Total>& ts) {
    std::string t;
    for (Total k : ts) t += (t.empty() ? "" : ", ") + std::string(NomeDoTotal(k));
    return t;
}

// Goes through the totals in the order of the Total enum, so the reduction's line and the items'
// line in the report can be compared name by name.
std::string LinhaDeTotais(const Totais& t) {
    std::string l;
    for (int k = 0; k < kTotais; ++k)
        l += (k ? ", " : "") + std::string(NomeDoTotal(static_cast<Total>(k))) + " " + Valor(t[k]);
    return l;
}

std::string Cabecalho(const Detalhes& d) {
    return "Detalhes da verificação: " + d.dia.serie + " em " + TextoBrasileiro(d.dia.dia) + ", " +
           NomeDaRegra(d.regra) + ", CRZ " + std::to_string(d.crz) + ", COO " + std::to_string(d.faixa.cooInicial) +
           " a " + std::to_string(d.faixa.cooFinal);
}

// An empty list becomes "nenhum", so a report line never ends at its colon.
std::string ListaDeNumeros(const std::vector<std::int64_t>& v) {
    std::string t;
    for (std::int64_t n : v) t += (t.empty() ? "" : " ") + std::to_string(n);
    return t.empty() ? "nenhum" : t;
}

}  // namespace

// The usual price comes from one of two sources, and the count is worded to match: "37 outros
// itens do dia" when it is taken from the same day, otherwise the number of items over the
// previous kDiasDePrecos days.
std::string TextoDoPreco(const PrecoForaDoPadrao& p) {
    return "item " + std::to_string(p.idItem) + ", CCF " + std::to_string(p.ccf) + ", COO " + std::to_string(p.coo) +
           (p.cancelado ? " (cancelado)" : "") + ", produto " + std::to_string(p.idProduto) + ": " + Valor(p.valUn) +
           ", habitual " + Valor(p.habitual.valUn) + " (" + std::to_string(p.habitual.linhas) +
           (p.habitual.doDia ? " outros itens do dia)"
                             : " itens dos " + std::to_string(kDiasDePrecos) + " dias anteriores)");
}

// The section titles are written even when a section has nothing to show. The lists of documents,
// subtotals and prices then say "nenhum", which tells the reader that the check was made and found
// nothing.
std::string DetalhesEmTexto(const Detalhes& d) {
    std::string t = Cabecalho(d) + "\n";
    t += "Redução: " + LinhaDeTotais(d.totaisReducao) + "\n";
    t += "Itens:   " + LinhaDeTotais(d.totaisItens) + "\n";

    t += "\nLeituras\n";
    for (const LeituraDoDia& l : d.leituras) t += "  " + TextoDaLeitura(d, l) + "\n";

    t += "\nDocumentos da faixa fora da verificação\n";
    if (d.fora.empty()) t += "  nenhum\n";
    for (const DocumentoFora& f : d.fora) {
        t += "  COO " + std::to_string(f.coo) + (f.ccf ? ", CCF " + std::to_string(f.ccf) : "") + ": fora por " +
             MotivoDeFora(f) + "; " + Contado(static_cast<std::size_t>(f.itens), "item somaria", "itens somariam") +
             " " + LinhaDeTotais(f.soma) + "\n";
        // Names the totals that would agree if this one document were counted; the line is left
        // out when there are none.
        if (!f.conferiria.empty()) t += "    contado, conferiria: " + ListaDeTotais(f.conferiria) + "\n";
    }
    // With a single document the joint sum would only repeat its own line, so it needs at least
    // two.
    if (d.fora.size() > 1) {
        t += "  Todos juntos somariam " + LinhaDeTotais(d.somaFora) + "\n";
        if (!d.foraConferiria.empty()) t += "    contados, conferiria: " + ListaDeTotais(d.foraConferiria) + "\n";
    }

    t += "\nCupons faltando\n";
    t += "  Passagem dos itens: " + ListaDeNumeros(d.faltandoItens) + "\n";
    t += "  Passagem dos cupons: " + ListaDeNumeros(d.faltandoCupons) + "\n";
    for (const CupomFaltando& f : d.faltando) t += "  " + Maiuscula(FatoDoFaltando(f)) + "\n";

    t += std::string("\nOutra regra: ") + NomeDaRegra(OutraRegra(d.regra)) + "\n";
    t += "  " + LinhaDeTotais(d.totaisOutraRegra) + "\n";
    std::vector<Total> conferem;
    // Asks about each total separately, since the other rule may settle some of them and not the
    // rest.
    for (int k = 0; k < kTotais; ++k)
        if (d.ConfereNaOutraRegra(static_cast<Total>(k))) conferem.push_back(static_cast<Total>(k));
    t += "  Conferem: " + (conferem.empty() ? std::string("nenhum") : ListaDeTotais(conferem)) + "\n";

    t += "\nItens com subtotal divergente\n";
    if (d.subtotais.empty()) t += "  nenhum\n";
    for (const SubtotalDivergente& s : d.subtotais)
        t += "  item " + std::to_string(s.idItem) + ", CCF " + std::to_string(s.ccf) + ", COO " +
             std::to_string(s.coo) + ": gravado " + Valor(s.subTotal) + ", calculado " + Valor(s.calculado) +
             ", diferença " + Valor(s.Diferenca()) + "\n";

    t += "\nPreços fora do padrão\n";
    if (d.precos.empty()) t += "  nenhum\n";
    for (const PrecoForaDoPadrao& p : d.precos) t += "  " + TextoDoPreco(p) + "\n";

    t += "\nPor cupom\n";
    // The names of the totals are fixed text here, while the values below follow the order of the
    // Total enum. Reordering or extending the enum means changing this header too.
    t += "  CCF;COO;estado;itens;VB;Cancelamentos;Descontos;Acréscimos;Líquido;citado\n";
    for (const CupomDetalhado& c : d.cupons) {
        t +=
            "  " + std::to_string(c.ccf) + ";" + std::to_string(c.coo) + ";" + c.estado + ";" + std::to_string(c.itens);
        for (int k = 0; k < kTotais; ++k) t += ";" + Valor(c.totais[k]);
        // The last column is "sim" or empty; the semicolon is written in both cases, so the number
        // of columns stays the same.
        t += c.citado ? ";sim\n" : ";\n";
    }
    return t;
}

namespace {

using J = nlohmann::ordered_json;

// Money as a JSON number: the nearest double to its exact decimal, as a JSON reader takes it.
J Json(Currency c) {
    // std::from_chars reads only a decimal point, whatever the locale: given "1,50" it would stop
    // at the comma and return 1. That is why Valor is not used here.
    const std::string t = DecimalExato(c, '.');
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

// An object keyed by ChaveDoTotal instead of an array, so a reader of the JSON does not depend on
// the enum's order.
J Json(const Totais& t) {
    J r = J::object();
    for (int k = 0; k < kTotais; ++k) r[ChaveDoTotal(static_cast<Total>(k))] = Json(t[k]);
    return r;
}

J Json(const std::vector<Total>& ts) {
    J r = J::array();
    for (Total t : ts) r.push_back(ChaveDoTotal(t));
    return r;
}

// Fixed keys for programs, kept apart from the words of Situacao so that the Portuguese text can
// be reworded without changing the JSON.
const char* ChaveDaSituacao(CupomFaltando::Situacao s) {
    switch (s) {
        case CupomFaltando::Situacao::ForaDaBase: return "fora_da_base";
        case CupomFaltando::Situacao::SemItens: return "sem_itens";
        case CupomFaltando::Situacao::ForaDaSelecao: return "fora_da_selecao";
    }
    return "";
}

}  // namespace

// The keys are written in the order of the assignments below, because ordered_json keeps insertion
// order. Each list is built as a local J::array() and then assigned, so an empty one comes out as
// [] and not as null.
nlohmann::ordered_json DetalhesEmJson(const Detalhes& d) {
    std::vector<Total> conferem;
    for (int k = 0; k < kTotais; ++k)
        if (d.ConfereNaOutraRegra(static_cast<Total>(k))) conferem.push_back(static_cast<Total>(k));
    Totais diferencas;
    for (int k = 0; k < kTotais; ++k) diferencas[k] = d.Diferenca(static_cast<Total>(k));

    J j;
    j["serie"] = d.dia.serie;
    j["data"] = TextoIso(d.dia.dia);
    j["regra"] = NomeDaRegra(d.regra);
    j["crz"] = d.crz;
    j["coo_inicial"] = d.faixa.cooInicial;
    j["coo_final"] = d.faixa.cooFinal;
    j["totais_reducao"] = Json(d.totaisReducao);
    j["totais_itens"] = Json(d.totaisItens);
    j["diferencas"] = Json(diferencas);
    j["dados_mudaram"] = d.dadosMudaram;
    // The readings go in as the report's finished sentences; the figures behind them are in the
    // other keys.
    j["leituras"] = LeiturasEmTexto(d);
    // J() is a JSON null: a CCF of 0 and an absent state become null, so they cannot be taken for
    // a real number or an empty text.
    J fora = J::array();
    for (const DocumentoFora& f : d.fora)
        fora.push_back({{"coo", f.coo},
                        {"ccf", f.ccf ? J(f.ccf) : J()},
                        {"tpNota", f.tpNota},
                        {"estado", f.estado ? J(*f.estado) : J()},
                        {"motivo", MotivoDeFora(f)},
                        {"itens", f.itens},
                        {"soma", Json(f.soma)},
                        {"conferiria", Json(f.conferiria)}});
    j["documentos_fora"] = fora;
    // Present for any number of documents, unlike in the report, so the JSON keeps the same shape
    // from day to day.
    j["documentos_fora_juntos"] = {{"soma", Json(d.somaFora)}, {"conferiria", Json(d.foraConferiria)}};
    j["faltando_passo_itens"] = d.faltandoItens;
    j["faltando_passo_cupons"] = d.faltandoCupons;
    // Without a document there is no reason to give, and "motivo" is then an empty string, not
    // null.
    J faltando = J::array();
    for (const CupomFaltando& f : d.faltando)
        faltando.push_back({{"ccf", f.ccf},
                            {"situacao", ChaveDaSituacao(f.situacao)},
                            {"motivo", f.documento ? MotivoDeFora(*f.documento) : std::string()}});
    j["faltando"] = faltando;
    j["outra_regra"] = {{"regra", NomeDaRegra(OutraRegra(d.regra))},
                        {"totais", Json(d.totaisOutraRegra)},
                        {"conferem", Json(conferem)}};
    J subtotais = J::array();
    for (const SubtotalDivergente& s : d.subtotais)
        subtotais.push_back({{"id_item", s.idItem},
                             {"ccf", s.ccf},
                             {"coo", s.coo},
                             {"subtotal", Json(s.subTotal)},
                             {"calculado", Json(s.calculado)},
                             {"diferenca", Json(s.Diferenca())}});
    j["subtotais"] = subtotais;
    J precos = J::array();
    for (const PrecoForaDoPadrao& p : d.precos)
        precos.push_back({{"id_item", p.idItem},
                          {"ccf", p.ccf},
                          {"coo", p.coo},
                          {"produto", p.idProduto},
                          {"cancelado", p.cancelado},
                          {"valUn", Json(p.valUn)},
                          {"habitual", Json(p.habitual.valUn)},
                          {"linhas", p.habitual.linhas},
                          {"do_dia", p.habitual.doDia},
                          {"efeito", Json(p.efeito)}});
    j["precos_fora_do_padrao"] = precos;
    J cupons = J::array();
    for (const CupomDetalhado& c : d.cupons)
        cupons.push_back({{"ccf", c.ccf},
                          {"coo", c.coo},
                          {"estado", c.estado},
                          {"itens", c.itens},
                          {"totais", Json(c.totais)},
                          {"citado", c.citado}});
    j["cupons"] = cupons;
    return j;
}

// The header's totals come from ChaveDoTotal in the same loop order as the values, so the two stay
// aligned. Amounts have a decimal comma, which does not split a field because the separator is
// ";".
std::string CuponsEmCsv(const Detalhes& d) {
    std::string t = "ccf;coo;estado;itens";
    for (int k = 0; k < kTotais; ++k) t += std::string(";") + ChaveDoTotal(static_cast<Total>(k));
    t += ";citado\r\n";
    for (const CupomDetalhado& c : d.cupons) {
        // The state is free text and goes through CampoCsv; the other fields are numbers and are
        // written as they are.
        t += std::to_string(c.ccf) + ";" + std::to_string(c.coo) + ";" + CampoCsv(c.estado) + ";" +
             std::to_string(c.itens);
        for (int k = 0; k < kTotais; ++k) t += ";" + Valor(c.totais[k]);
        t += c.citado ? ";sim\r\n" : ";\r\n";
    }
    return t;
}
