/*
 * Turns a printer-day, a period's counts and their verdicts into CSV lines, JSON values and
 * Portuguese phrases. LinhaCsv and JsonDoDia read the same DiaDoPeriodo through shared helpers for
 * the date, verdict, situation and error, so a change in one of those helpers shows in both
 * formats. They differ in the decimal mark, ',' in CSV and '.' in JSON, and in how a value the day
 * lacks is told, an empty field against null. No state is kept between calls.
 */
#include "Relatorio.h"

#include <cstdio>

std::string TextoIso(std::chrono::year_month_day d) {
    // Wide enough for the longest year the type can hold: "-32767" with two three-digit fields,
    // two separators and the terminator takes 15 bytes.
    char t[16];
    std::snprintf(t, sizeof t, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return t;
}

std::string TextoBrasileiro(std::chrono::year_month_day d) {
    char t[16];
    std::snprintf(t, sizeof t, "%02u/%02u/%04d", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                  static_cast<int>(d.year()));
    return t;
}

// Each phrase is a fragment without a final period. TextoSemReducao looks at the last character to
// close the sentence, so a phrase added here must not be empty or end in '.'.
std::string FraseSemReducao(const DiaSemReducao& s) {
    switch (s.caso) {
        case DiaSemReducao::Caso::EcfDesconhecido: return "não há ECF com este número de fabricação na base: confira";
        case DiaSemReducao::Caso::CuponsSemReducao:
            return "há " + Contado(static_cast<std::size_t>(s.cupons), "cupom", "cupons") +
                   " deste ECF neste dia e nenhuma Redução Z: a redução pode ter se perdido; confronte com o arquivo "
                   "da impressora";
        case DiaSemReducao::Caso::Fechado: return "nenhum cupom e nenhuma redução neste dia: loja fechada?";
        case DiaSemReducao::Caso::SemDatas:
            return "nenhuma Redução Z neste dia; a base não guarda a data dos cupons, o arquivo da impressora diz se a "
                   "redução se perdeu";
    }
    return "";
}

std::string TextoSemReducao(const DiaDeEcf& dia, const DiaSemReducao& s) {
    const std::string frase = FraseSemReducao(s);
    // A phrase that already ends in a question, as "loja fechada?" does, gets no period after it;
    // the others do.
    return "Nenhuma Redução Z do ECF " + dia.serie + " em " + TextoBrasileiro(dia.dia) + ": " + frase +
           (frase.back() == '?' ? "" : ".");
}

const char* NomeDoVeredito(Veredito v) {
    switch (v) {
        case Veredito::Igual: return "igual";
        case Veredito::Maior: return "maior";
        case Veredito::Menor: return "menor";
    }
    return "";
}

const char* FraseDoVeredito(Veredito v) {
    switch (v) {
        case Veredito::Igual: return "igual";
        case Veredito::Maior: return "os itens somam mais que a redução";
        case Veredito::Menor: return "os itens somam menos que a redução";
    }
    return "";
}

const char* NomeDaRegraEncontrada(RegraEncontrada r) {
    switch (r) {
        case RegraEncontrada::Nenhuma: return "nenhuma";
        case RegraEncontrada::Arredondamento: return "Arredondamento";
        case RegraEncontrada::Truncamento: return "Truncamento";
        case RegraEncontrada::Ambas: return "ambas";
    }
    return "";
}

const char* SituacaoDoDia(const DiaDoPeriodo& d) {
    // The error is tested before the type, so a day whose check failed reads "erro" whatever its
    // type says.
    if (d.erro) return "erro";
    switch (d.tipo) {
        case TipoDoDia::SemReducao: return "sem redução";
        case TipoDoDia::Fechado: return "fechado";
        case TipoDoDia::SemReducaoSemData: return "sem redução (fechado?)";
        case TipoDoDia::NaoVerificado: return "não verificado";
        // Only a day with a reduction goes on to the totals; the other types have already returned
        // their own text.
        case TipoDoDia::Reducao: break;
    }
    return d.resultado.TodosIguais() ? "confere" : "diverge";
}

std::string TextoDoErroDoDia(const DiaDoPeriodo& d) { return d.erro ? d.erro->Texto() : std::string(); }

std::string TextoDaRegra(const DiaDoPeriodo& d) {
    // Without totals there was no comparison for a rule to apply to, so the column stays empty.
    if (!TemTotais(d)) return "";
    std::string t = NomeDaRegra(d.resultado.regra);
    if (d.automatico)
        t += std::string(" (auto: ") + NomeDaRegraEncontrada(*d.automatico) +
             (d.regraProvavel ? "; regra provável" : "") + ")";
    return t;
}

std::string TextoCcfsFaltando(const Resultado& r) {
    std::string t;
    // The separator goes before each number but the first, so the list never starts or ends with a
    // blank.
    for (std::int64_t c : CcfsFaltando(r)) t += (t.empty() ? "" : " ") + std::to_string(c);
    return t;
}

std::string TextoDasReducoesFaltando(const DiaDoPeriodo& d) {
    std::string crzs;
    int quantas = 0;
    // Each pair is an inclusive range of CRZ numbers: 421 to 423 is written "421 a 423" and adds
    // 423 - 421 + 1 = 3 to the count, while a pair with equal ends is written as one number and
    // adds 1.
    for (const auto& [de, ate] : d.crzFaltando) {
        crzs += (crzs.empty() ? "" : ", ") + std::to_string(de) + (ate > de ? " a " + std::to_string(ate) : "");
        quantas += ate - de + 1;
    }
    if (quantas == 0) return "";
    // Singular or plural follows the number of reductions and not the number of ranges: the single
    // range 421 to 423 takes the plural.
    return quantas == 1 ? "redução faltando: CRZ " + crzs + " não está na base"
                        : "reduções faltando: CRZ " + crzs + " não estão na base";
}

std::string CampoCsv(const std::string& s) {
    // A field with none of these characters goes out unchanged, so plain numbers and dates stay
    // unquoted.
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string r = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') r += '"';
        r += c;
    }
    return r + '"';
}

const char* ChaveDoTotal(Total k) {
    // Indexed by the numeric value of Total, so the order here must follow the enum's; the labels
    // in RotuloDoTotal follow the same rule.
    static const char* const kChaves[kTotais] = {"vb", "canc", "desc", "acres", "liquido"};
    return kChaves[k];
}

const char* RotuloDoTotal(Total k) {
    static const char* const kRotulos[kTotais] = {"VB", "Canc.", "Desc.", "Acrés.", "Líquido"};
    return kRotulos[k];
}

std::string CabecalhoCsv() {
    std::string t = "serie;data;crz;coo_inicial;coo_final;regra";
    // The suffix is the outer loop, so the columns come in blocks: vb_ecf to liquido_ecf, then the
    // same five for _itens, _dif and _veredito. The loops in LinhaCsv push their values in this
    // same order and must change together with it.
    for (const char* sufixo : {"_ecf", "_itens", "_dif", "_veredito"})
        for (int k = 0; k < kTotais; ++k) t += std::string(";") + ChaveDoTotal(static_cast<Total>(k)) + sufixo;
    return t + ";ccf_faltando;situacao;erro;reducoes_faltando\r\n";
}

std::string LinhaCsv(const DiaDoPeriodo& d) {
    const Resultado& r = d.resultado;
    const bool temTotais = TemTotais(d);
    std::vector<std::string> campos = {d.dia.serie, TextoIso(d.dia.dia)};
    // Faixa is asked for only when there is a reduction; otherwise these three fields are pushed
    // empty, so that the later ones keep their columns.
    campos.push_back(r.reducao ? std::to_string(r.reducao->crz) : "");
    campos.push_back(r.reducao ? std::to_string(r.Faixa().cooInicial) : "");
    campos.push_back(r.reducao ? std::to_string(r.Faixa().cooFinal) : "");
    campos.push_back(TextoDaRegra(d));
    // Days without totals still push one empty field per total, which keeps the line as long as
    // the header.
    for (int k = 0; k < kTotais; ++k) campos.push_back(temTotais ? DecimalExato(r.totaisReducao[k], ',') : "");
    for (int k = 0; k < kTotais; ++k) campos.push_back(temTotais ? DecimalExato(r.totaisItens[k], ',') : "");
    for (int k = 0; k < kTotais; ++k)
        campos.push_back(temTotais ? DecimalExato(r.Diferenca(static_cast<Total>(k)), ',') : "");
    for (int k = 0; k < kTotais; ++k)
        campos.push_back(temTotais ? NomeDoVeredito(r.VereditoDe(static_cast<Total>(k))) : "");
    campos.push_back(TextoCcfsFaltando(r));
    campos.push_back(SituacaoDoDia(d));
    campos.push_back(TextoDoErroDoDia(d));
    campos.push_back(TextoDasReducoesFaltando(d));
    std::string linha;
    // Quoting is applied here, once, to each field; the helpers that fill `campos` return raw text
    // and must not quote it themselves.
    for (std::size_t i = 0; i < campos.size(); ++i) linha += (i ? ";" : "") + CampoCsv(campos[i]);
    return linha + "\r\n";
}

std::string TextoJson(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json JsonDoResumo(const ResumoDoPeriodo& s) {
    // ordered_json keeps the keys in the order written here, so moving a line changes the output.
    return {{"impressora_dias", s.verificados},
            {"conferem", s.conferem},
            {"divergem", s.divergem},
            {"sem_reducao", s.semReducao},
            {"fechados", s.fechados},
            {"erros", s.erros},
            {"com_cupons_faltando", s.comFaltas},
            {"sem_reducao_sem_data", s.semReducaoSemData},
            {"reducoes_faltando", s.reducoesFaltando}};
}

nlohmann::ordered_json JsonDoDia(const DiaDoPeriodo& d) {
    using J = nlohmann::ordered_json;
    const Resultado& r = d.resultado;
    const bool tem = TemTotais(d);
    J j;
    j["serie"] = d.dia.serie;
    j["data"] = TextoIso(d.dia.dia);
    // A default-constructed J is JSON null, which marks an absent value and keeps it apart from
    // zero or an empty text.
    j["crz"] = r.reducao ? J(r.reducao->crz) : J();
    j["coo_inicial"] = r.reducao ? J(r.Faixa().cooInicial) : J();
    j["coo_final"] = r.reducao ? J(r.Faixa().cooFinal) : J();
    j["regra"] = tem ? J(NomeDaRegra(r.regra)) : J();
    // Both this key and the next need totals and an automatic result; with a rule chosen by hand
    // they are null.
    j["auto"] = tem && d.automatico ? J(NomeDaRegraEncontrada(*d.automatico)) : J();
    j["regra_provavel"] = tem && d.automatico ? J(d.regraProvavel) : J();
    // Builds one object per group of totals, calling `valor` for each key. A day without totals
    // gives null for the whole group, and `valor` is then not called.
    const auto totais = [&](auto valor) {
        if (!tem) return J();
        J t = J::object();
        for (int k = 0; k < kTotais; ++k) t[ChaveDoTotal(static_cast<Total>(k))] = valor(static_cast<Total>(k));
        return t;
    };
    // Amounts are written as text because many readers turn JSON numbers into binary floating
    // point, which cannot hold every decimal exactly.
    j["ecf"] = totais([&](Total k) { return DecimalExato(r.totaisReducao[k], '.'); });
    j["itens"] = totais([&](Total k) { return DecimalExato(r.totaisItens[k], '.'); });
    j["dif"] = totais([&](Total k) { return DecimalExato(r.Diferenca(k), '.'); });
    j["veredito"] = totais([&](Total k) { return std::string(NomeDoVeredito(r.VereditoDe(k))); });
    j["ccf_faltando"] = CcfsFaltando(r);
    j["situacao"] = SituacaoDoDia(d);
    j["erro"] = d.erro ? J(d.erro->Texto()) : J();
    // Created as an array so that a day with nothing missing gives [] and not null; each range
    // becomes an object with its two inclusive ends.
    J faltando = J::array();
    for (const auto& [de, ate] : d.crzFaltando) faltando.push_back({{"de", de}, {"ate", ate}});
    j["reducoes_faltando"] = faltando;
    return j;
}

// "por isso" points back to a cause, so the caller must have stated it just before this sentence.
std::string TextoDosDiasSemPermissao(int dias) {
    return Contado(static_cast<std::size_t>(dias), "impressora-dia não foi verificado",
                   "impressora-dias não foram verificados") +
           " por isso.";
}
