#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The facts that the demo's generator seeded into the demo database, read from the manifest it
// writes beside the data (demo/manifesto.json): the tests of the demo take their expected figures
// from here instead of typing them again.

// Five totals in cents, in the window's order: VB, Cancelamentos, Descontos, Acréscimos, Líquido.
using CincoTotais = std::array<std::int64_t, 5>;

// Cents as the window writes them: every decimal they have and no more, with ",": "169,52", "0", "-0,9".
std::string TextoDaJanela(std::int64_t centavos);
// Cents with two decimals: "169,52", "0,00", "-0,90" (or with "." as the separator).
std::string TextoEmDuasCasas(std::int64_t centavos, char separador = ',');
std::vector<std::string> TextosDaJanela(const CincoTotais& totais);
std::vector<std::string> TextosEmDuasCasas(const CincoTotais& totais, char separador = ',');

// What "Filtrar" shows of a printer-day by one rule: the reduction's totals, the items', the
// differences (reduction − items) and their colours ("verde", "amarelo", "vermelho", "cinza").
struct FiltrarNoDemo {
    CincoTotais ecf{}, itens{}, diferencas{};
    std::vector<std::string> cores;
    bool Confere() const { return diferencas == CincoTotais{}; }
};

// An item value of the database that is not the printer's: `coluna` is the column of `itens`.
struct AlteracaoNoDemo {
    int idItem = 0, coo = 0, ccf = 0, item = 0, idProduto = 0;
    bool cancelado = false;
    std::string coluna;
    std::int64_t impressora = 0, banco = 0;  // cents
};

// A coupon of the printer that the database lacks whole, with its total.
struct CupomPerdidoNoDemo {
    int coo = 0, ccf = 0;
    std::int64_t total = 0;
};

// An item of the printer that the database lacks from a coupon it keeps, with its line's total.
struct ItemPerdidoNoDemo {
    int coo = 0, ccf = 0, item = 0;
    std::int64_t total = 0;
};

// A coupon's stored total that differs between the printer and the database.
struct TotalGuardadoNoDemo {
    int coo = 0, ccf = 0;
    std::int64_t impressora = 0, banco = 0;
};

// One printer-day of the demo.
struct DiaDoDemo {
    std::string serie;
    std::string data;            // "aaaa-mm-dd"
    std::string caso;            // the seeded fault, "comum" for none
    std::string regra;           // the printer's own rule
    std::string regraDaReducao;  // the rule the printer made this reduction by
    // The rules whose outcome is the point of the day: the printer's own first.
    std::vector<std::string> regrasVistas;
    int crz = 0;
    bool reducaoNoBanco = true;
    // The reduction's COO range as "Filtrar" shows it (0 and 0 without a reduction in the database),
    // and as the printer's file has it.
    int cooInicial = 0, cooFinal = 0, cooInicialNoArquivo = 0, cooFinalNoArquivo = 0;
    int cupons = 0;  // the database's fiscal coupons of the day
    // The days whose coupons the database's range of this reduction also holds, their reduction lost.
    std::vector<std::string> cobre;
    std::map<std::string, FiltrarNoDemo> filtrar;  // by rule
    // The missing coupon numbers with "Cupons Faltando" ticked: while adding the items, then from
    // the coupon list; and the messages "Filtrar" shows of them, in their order.
    std::vector<int> faltandoItens, faltandoCupons;
    std::vector<std::string> mensagens;
    std::vector<AlteracaoNoDemo> alteracoes;
    std::vector<CupomPerdidoNoDemo> cuponsPerdidos;
    std::vector<ItemPerdidoNoDemo> itensPerdidos;
    std::vector<TotalGuardadoNoDemo> totaisGuardados;

    // Whether the day has a seeded fault or shows one of another day.
    bool Semeado() const { return caso != "comum" || !cobre.empty(); }
    const FiltrarNoDemo& Por(const std::string& r) const { return filtrar.at(r); }
    const FiltrarNoDemo& NaRegra() const { return Por(regra); }
    // Whether the day agrees by either rule.
    bool ConfereEmAlguma() const;
    std::string DataBrasileira() const;  // "dd/mm/aaaa"
    std::chrono::year_month_day DataCivil() const;
    // The missing coupon numbers of either pass, in order: the line "CCF faltando" of the reports.
    std::vector<int> CcfsFaltando() const;
};

struct ManifestoDoDemo {
    struct Impressora {
        std::string serie, regra;
        std::string arquivo;  // its electronic file, by its path from the project's top
    };
    std::vector<Impressora> impressoras;
    std::vector<std::string> fechados;  // the days the store was closed, "aaaa-mm-dd"
    std::vector<DiaDoDemo> dias;        // every printer-day with sales, as generated

    const Impressora& DaImpressora(const std::string& serie) const;
    // The printer-day; raises when the demo has none.
    const DiaDoDemo& Dia(const std::string& serie, const std::string& data) const;
    // The one day of a seeded fault; raises when there is not exactly one.
    const DiaDoDemo& DoCaso(const std::string& caso) const;
    // The day whose database range holds the coupons of `dia`, whose reduction was lost.
    const DiaDoDemo& QueCobre(const std::string& dia) const;
    std::vector<const DiaDoDemo*> Semeados() const;
};

// demo/manifesto.json, read once.
const ManifestoDoDemo& Manifesto();

// The one Markdown file of the project, README.md or one under docs/, with a heading `titulo`, by
// its path from the project's top (empty when none has it; raises when more than one does); and the
// lines of that section, from its heading to the next heading of its level or above.
std::string ArquivoComASecao(const std::string& titulo);
std::vector<std::string> LinhasDaSecao(const std::string& arquivo, const std::string& titulo);
