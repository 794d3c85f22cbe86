/*
 * Turns check results into a text report, a text table, CSV or JSON, behind one interface that
 * NovaSaida picks from the format and the command. A run is one object: the constructor may
 * already write an opening, Dia writes a printer-day at a time, and Fim closes the output once.
 * Every writer keeps only a reference to the stream, so the stream must outlive it. The two period
 * writers also carry a flag from one day to the next, for the table's header or the JSON comma, so
 * the calls must come in order on the same object.
 */
#include "Saida.h"

#include <string>
#include <vector>

#include "DescricaoDaBase.h"
#include "TextosDaDescricao.h"
#include "Relatorio.h"
#include "Textos.h"

namespace {

// The COO range as one cell, "120-185" for first 120 and last 185. It reads the range
// unconditionally, so the period table calls it only for a day with totals.
std::string Faixa(const Resultado& r) {
    return std::to_string(r.Faixa().cooInicial) + "-" + std::to_string(r.Faixa().cooFinal);
}

class SaidaTextoDia : public Saida {
public:
    explicit SaidaTextoDia(std::ostream& out) : out_(out) {}
    void Dia(const DiaDoPeriodo& d) override {
        const Resultado& r = d.resultado;
        out_ << Alinhar("Impressora", 14) << d.dia.serie << '\n'
             << Alinhar("Data", 14) << TextoBrasileiro(d.dia.dia) << '\n';
        // An error ends the report here, before anything is read from the result.
        if (d.erro) {
            out_ << Alinhar("Situação", 14) << SituacaoDoDia(d) << ": " << d.erro->Texto() << '\n';
            return;
        }
        // This return must stay ahead of the block below, which dereferences `reducao` and prints
        // totals without further tests.
        if (!TemTotais(d)) {
            out_ << Alinhar("Situação", 14) << SituacaoDoDia(d);
            if (d.semReducao) out_ << " (" << FraseSemReducao(*d.semReducao) << ")";
            out_ << '\n';
            return;
        }
        out_ << Alinhar("Redução", 14) << "CRZ " << r.reducao->crz << ", COO " << r.Faixa().cooInicial << " a "
             << r.Faixa().cooFinal << '\n'
             << Alinhar("Regra", 14) << TextoDaRegra(d) << "\n\n"
             << Alinhar("", 8) << Alinhar("ECF", 12, true) << Alinhar("Itens", 12, true)
             << Alinhar("Diferença", 12, true) << '\n';
        // `k` serves both as index into the totals arrays and as a Total value, so the enumerators
        // must run from 0 to kTotais - 1 in the arrays' order.
        for (int k = 0; k < kTotais; ++k) {
            const Total t = static_cast<Total>(k);
            out_ << Alinhar(RotuloDoTotal(static_cast<Total>(k)), 8)
                 << Alinhar(MoedaParaTexto(r.totaisReducao[k]), 12, true)
                 << Alinhar(MoedaParaTexto(r.totaisItens[k]), 12, true)
                 << Alinhar(MoedaParaTexto(r.Diferenca(t)), 12, true) << "  " << FraseDoVeredito(r.VereditoDe(t))
                 << '\n';
        }
        out_ << '\n';
        if (r.FaltamCupons()) out_ << Alinhar("CCF faltando", 14) << TextoCcfsFaltando(r) << '\n';
        out_ << Alinhar("Situação", 14) << SituacaoDoDia(d) << '\n';
    }
    void Fim(const ResumoDoPeriodo&, bool) override {}

private:
    std::ostream& out_;
};

class SaidaTextoPeriodo : public Saida {
public:
    // The rule column's width is fixed here because the header and every row pad to it; the
    // automatic mode's longer texts need the 46.
    SaidaTextoPeriodo(std::ostream& out, bool automatico) : out_(out), regra_(automatico ? 46 : 14) {}
    void Dia(const DiaDoPeriodo& d) override {
        // The header waits for the first day, so a period without days prints only the sentence in
        // Fim.
        if (!cabecalho_) Cabecalho();
        const Resultado& r = d.resultado;
        // Without totals the CRZ, COO and difference cells are padded blanks, which keeps the
        // later columns in place and avoids reading an absent reduction.
        const bool tem = TemTotais(d);
        std::string linha = Alinhar(d.dia.serie, kSerie) + " " + Alinhar(TextoBrasileiro(d.dia.dia), 10) + " " +
                            Alinhar(tem ? std::to_string(r.reducao->crz) : "", 4, true) + " " +
                            Alinhar(tem ? Faixa(r) : "", 11) + " " + Alinhar(TextoDaRegra(d), regra_);
        for (int k = 0; k < kTotais; ++k)
            linha += " " + Alinhar(tem ? MoedaParaTexto(r.Diferenca(static_cast<Total>(k))) : "", kMoeda, true);
        // An error's text takes the place of the missing CCFs; missing reductions are then
        // appended to either, with "; " only when something stands before them.
        std::string nota = d.erro ? d.erro->Texto() : TextoCcfsFaltando(r);
        if (const std::string faltando = TextoDasReducoesFaltando(d); !faltando.empty())
            nota += (nota.empty() ? "" : "; ") + faltando;
        // With an empty note the padding would leave blanks at the end of the row, so they are
        // trimmed before writing.
        linha += "  " + Alinhar(SituacaoDoDia(d), 11) + " " + nota;
        while (!linha.empty() && linha.back() == ' ') linha.pop_back();
        out_ << linha << '\n';
    }
    void Fim(const ResumoDoPeriodo& s, bool regras) override {
        // No header means Dia was never called, so there are no counts to sum up.
        if (!cabecalho_) {
            out_ << "Nenhuma Redução Z no período.\n";
            return;
        }
        out_ << '\n'
             << Contado(s.verificados, "impressora-dia", "impressora-dias") << ": "
             << Contado(s.conferem, "confere", "conferem") << ", " << Contado(s.divergem, "diverge", "divergem") << ", "
             << s.semReducao << " sem redução, " << Contado(s.fechados, "fechado", "fechados") << ", " << s.erros
             << " com erro; " << s.comFaltas << " com cupons faltando.\n";
        if (s.reducoesFaltando)
            out_ << Contado(s.reducoesFaltando, "redução falta", "reduções faltam")
                 << " na sequência de CRZ das impressoras.\n";
        // Said once, where a day needed it: what the period cannot tell without the documents' dates.
        if (s.semReducaoSemData) {
            const NomeDeColuna c = NomeDaColunaOpcional(ColunaOpcional::DataDoDocumento);
            out_ << Contado(s.semReducaoSemData, "dia", "dias") << " sem redução (fechado?): sem " << c.tabela << "."
                 << c.coluna << ", " << SemAColuna(ColunaOpcional::DataDoDocumento) << ".\n";
        }
        if (!regras) return;
        out_ << "\nRegra provável de cada impressora (a que confere sozinha em mais dias):\n";
        // A printer for which no rule was found has an empty `regra` and is listed as "nenhuma".
        for (const auto& [serie, regra] : s.RegrasProvaveis())
            out_ << "  " << Alinhar(serie, kSerie) << " " << (regra ? NomeDaRegra(*regra) : "nenhuma") << '\n';
    }

private:
    static constexpr std::size_t kSerie = 20, kMoeda = 9;

    void Cabecalho() {
        cabecalho_ = true;
        // The width of the columns left of the differences, with their separators:
        // 20+1+10+1+4+1+11+1+14 = 63 for the narrow rule column. One more space puts the title
        // over the start of the first difference, at offset 64. These numbers must follow any
        // change to the widths in Dia.
        const std::size_t antes = kSerie + 1 + 10 + 1 + 4 + 1 + 11 + 1 + regra_;
        out_ << std::string(antes + 1, ' ') << "Diferenças (redução - itens)\n";
        std::string t = Alinhar("Série", kSerie) + " " + Alinhar("Data", 10) + " " + Alinhar("CRZ", 4, true) + " " +
                        Alinhar("COO", 11) + " " + Alinhar("Regra", regra_);
        for (int k = 0; k < kTotais; ++k) t += " " + Alinhar(RotuloDoTotal(static_cast<Total>(k)), kMoeda, true);
        out_ << t << "  " << Alinhar("Situação", 11) << " CCF faltando\n";
    }

    std::ostream& out_;
    const std::size_t regra_;  // "Arredondamento (auto: nenhuma; regra provável)" under Automático
    bool cabecalho_ = false;
};

class SaidaCsv : public Saida {
public:
    // The header goes out at construction, so a run without days still yields a CSV with its
    // column names.
    explicit SaidaCsv(std::ostream& out) : out_(out) { out_ << CabecalhoCsv(); }
    // Flushed per row, so a reader on a pipe sees each day as soon as it is checked.
    void Dia(const DiaDoPeriodo& d) override { out_ << LinhaCsv(d) << std::flush; }
    void Fim(const ResumoDoPeriodo&, bool) override {}

private:
    std::ostream& out_;
};

// Each day is a complete JSON value on its own line, with no enclosing array, so Fim has nothing
// to close.
class SaidaJsonDia : public Saida {
public:
    explicit SaidaJsonDia(std::ostream& out) : out_(out) {}
    void Dia(const DiaDoPeriodo& d) override { out_ << TextoJson(JsonDoDia(d)) << '\n'; }
    void Fim(const ResumoDoPeriodo&, bool) override {}

private:
    std::ostream& out_;
};

// {"dias": [...], "resumo": {...}, "regras_provaveis": {...}}, each day written as it comes.
class SaidaJsonPeriodo : public Saida {
public:
    // Opens an object and an array that only Fim closes: without that call the output is not valid
    // JSON.
    explicit SaidaJsonPeriodo(std::ostream& out) : out_(out) { out_ << "{\"dias\":[" << std::flush; }
    void Dia(const DiaDoPeriodo& d) override {
        // The separator goes before the day, since it isn't known here whether another follows.
        // Two days give "[", newline, day, comma, newline, day.
        out_ << (primeiro_ ? "\n" : ",\n") << TextoJson(JsonDoDia(d)) << std::flush;
        primeiro_ = false;
    }
    void Fim(const ResumoDoPeriodo& s, bool regras) override {
        // Closes the array, also when no day came: "[" and "]" with only a newline between them.
        out_ << "\n],\n\"resumo\":" << TextoJson(JsonDoResumo(s));
        if (regras) {
            // The ordered type keeps the printers in the order RegrasProvaveis gives them; a
            // printer without a probable rule gets null.
            nlohmann::ordered_json provaveis = nlohmann::ordered_json::object();
            for (const auto& [serie, regra] : s.RegrasProvaveis())
                provaveis[serie] = regra ? nlohmann::ordered_json(NomeDaRegra(*regra)) : nlohmann::ordered_json();
            out_ << ",\n\"regras_provaveis\":" << TextoJson(provaveis);
        }
        out_ << "}\n";
    }

private:
    std::ostream& out_;
    bool primeiro_ = true;
};

}  // namespace

// Only Periodo gets the table or the enclosing JSON object; other commands get the single-day
// forms, and CSV is the same for all. `iat` matters only to the text table, for its rule column.
std::unique_ptr<Saida> NovaSaida(Formato formato, Comando comando, ModoIat iat, std::ostream& out) {
    switch (formato) {
        case Formato::Csv: return std::make_unique<SaidaCsv>(out);
        case Formato::Json:
            if (comando == Comando::Periodo) return std::make_unique<SaidaJsonPeriodo>(out);
            return std::make_unique<SaidaJsonDia>(out);
        case Formato::Texto: break;
    }
    if (comando == Comando::Periodo) return std::make_unique<SaidaTextoPeriodo>(out, iat == ModoIat::Automatico);
    return std::make_unique<SaidaTextoDia>(out);
}
