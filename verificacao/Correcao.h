#pragma once

#include <string>
#include <vector>

#include "Verificacao.h"

// One column of one item row to write; the cancel flag as 1 (cancelled) or 0 (ValorDoCancelado).
struct Alteracao {
    IdItem idItem;
    std::int64_t ccf = 0;  // of the item's coupon
    std::int64_t coo = 0;
    ColunaItem coluna = ColunaItem::valUn;
    Currency antigo;
    Currency novo;
    Total total = kLiquido;  // the total the write moves
    // Why this row and value, where the data shows it; empty for the first row that qualifies.
    std::string motivo;
};

// Why a plan writes nothing though the totals differ.
enum class RecusaDoPlano {
    Nenhuma,
    OutraRegra,    // all five totals agree by the other rule as they stand
    Faltam,        // missing coupons or documents left out of the selection account for a part
    NenhumItem,    // no row qualifies for a difference with a value above zero
    PrecoInexato,  // rows qualify, but the difference fits none of their columns exactly
    Suspeita,      // the write that would make them agree is far from the product's usual price
    VB,            // no write of these columns makes gross sales agree with the other four
};

// A correction of one printer-day, computed without writing anything.
struct PlanoDeCorrecao {
    DiaDeEcf dia;
    Regra regra = Regra::Arredondamento;
    FaixaCoo faixa;  // the reduction's documents
    // None of cancellations, discounts, surcharges and net sales differs.
    bool dadosOk = false;
    // Written only when all five totals agree after them, as the next "Filtrar" computes them.
    std::vector<Alteracao> alteracoes;
    // Why `alteracoes` is empty where the totals differ, and that in the technician's words
    // (a sentence that starts in lower case, after "Nada a gravar: ").
    RecusaDoPlano recusa = RecusaDoPlano::Nenhuma;
    std::string motivo;
    // Each difference whole into the first row (by quantity) that qualifies, the causes found
    // ignored: written only when the user chooses it on purpose, where the plan writes nothing.
    std::vector<Alteracao> semCausas;
    // The error that rule ends in, where its first qualifying row holds a NULL to add to.
    std::string falhaSemCausas;
    // This plan is that choice.
    bool forcado = false;
    // What the data says of the differences, one line each, for the preview's "Por que difere".
    std::vector<std::string> causas;
    // Writes the plan would make that are far from the product's usual price: never written
    // without the choice on purpose.
    std::vector<Alteracao> suspeitas;
    // Warnings known from the plan's own reads.
    std::vector<std::string> avisos;
    // Items the plan writes that are not one row, nor equal rows, in a table without a key.
    std::vector<IdItem> naoUnicos;
    Totais reducao{};
    Totais antes{};
    // Whether all five agree by the other rule.
    std::optional<bool> outraRegraConfere;
    // The mark of the rows the plan was read from, checked again before the first write.
    std::string marca;
    // A plan from the printer's file: the file's name and its SHA-256, which its record keeps; empty otherwise.
    std::string arquivoEcf, sha256ArquivoEcf;
};

// The choice on purpose, offered only where the plan writes nothing and that rule writes something:
// the same printer-day with the seed's writes. Forcado raises falhaSemCausas where it has one.
bool TemEscolhaForcada(const PlanoDeCorrecao& plano);
PlanoDeCorrecao Forcado(const PlanoDeCorrecao& plano);

// What a corrector says when the printer-day is being corrected elsewhere, and when the data
// changed between the plan's read and its writes.
inline constexpr const char* kOutraCorrecao = "Outra correção deste ECF neste dia está em andamento; tente de novo.";
inline constexpr const char* kDadosMudaram =
    "Os dados do dia mudaram desde a leitura; nada foi gravado. Filtre de novo.";
inline constexpr int kEsperaPelaTrava = 10;  // seconds

// The server's named lock of one printer-day, held from before a plan's first read to after its
// writes (or a cancelled preview): one corrector per printer-day across every client.
class TravaDoDia {
public:
    // Raises kOutraCorrecao when another connection still holds it after `segundos`.
    TravaDoDia(TravasEGravacao& fonte, const DiaDeEcf& dia, int segundos = kEsperaPelaTrava);
    ~TravaDoDia();
    TravaDoDia(const TravaDoDia&) = delete;
    TravaDoDia& operator=(const TravaDoDia&) = delete;

private:
    TravasEGravacao& fonte_;
    DiaDeEcf dia_;
};

// A transaction of the source, rolled back when its owner goes without confirming it (which is how
// a read-only one ends).
class Transacao {
public:
    enum class Modo { Gravacao, Leitura };
    Transacao(TravasEGravacao& fonte, Modo modo);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;
    void Confirmar();

private:
    TravasEGravacao& fonte_;
    bool aberta_ = true;
};

// The writes that make all five totals of `r` agree with its reduction, read again from one
// snapshot of the data (raises kDadosMudaram when they are not those `r` added), or none and why
// (PlanoDeCorrecao::recusa). Nothing is written where all five agree by the other rule, nor where
// missing coupons or documents left out of the selection account for a part of a difference.
// Rows off their product's usual price are put back to it when that, with the first qualifying
// rows for the discounts and surcharges, makes all five agree; otherwise each difference goes into
// the first row that qualifies for it, rows of quantity 1 first, then by quantity: a unit price
// by the difference divided by the quantity, where that fits the column's decimals and moves the
// row's values by exactly the difference under the day's rule. The net sales' row takes what the
// discounts and surcharges written leave. Every write is checked by the source's own computation
// of the rows, and the whole plan against the reduction. Nothing is planned unless `r` added every
// item of a reduction. Raises on an error; writes nothing. Take the TravaDoDia first.
PlanoDeCorrecao PlanejarCorrecao(FonteDeVendas& fonte, const Resultado& r);
// The same with the documents of a large range read in parts, each through a source of its own
// (ExplicarDia); the first source takes the lock and reads the rest.
PlanoDeCorrecao PlanejarCorrecao(const std::vector<FonteDeVendas*>& fontes, const Resultado& r);

// What the plan would leave, for a user to confirm it.
struct PrevisaoDeCorrecao {
    // The item totals with the plan applied, by the plan's rule.
    Totais depois{};
    // All five totals agree by the other rule as they stand: the rule may be the wrong one.
    bool outraRegraConfere = false;
    // The item rows' table can roll back a failure midway.
    bool transacional = true;
    // Every warning of the plan and of the preview, each a sentence.
    std::vector<std::string> avisos;
};
PrevisaoDeCorrecao PreverCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano);

// Writes the plan in one transaction, after locking the reduction and the rows the plan was read
// from and reading them again (kDadosMudaram when they changed, kLinhasOcupadas when another
// transaction keeps them locked): a row that no longer holds the value read, or any error, rolls
// every write back and raises.
void AplicarCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano);
// The same with the day's rows locked and read again in parts at once, each on a source of its
// own in a transaction of its own held until the writes are committed (where the tables have the
// indexes for it): the first source writes, and locks its part with every document it writes.
void AplicarCorrecao(const std::vector<FonteDeVendas*>& fontes, const PlanoDeCorrecao& plano);

// The total's name as the window labels it: "Cancelamentos", "Descontos", "Acréscimos", "Líquido", "VB".
const char* NomeDoTotal(Total t);
// What a column of an item holds, in the words of the people who read a plan: "preço unitário",
// "desconto", "acréscimo", "quantidade", "cancelado". The column's own name (NomeDaColuna) stays
// where it is data: the record, its undo script, CSV and JSON.
const char* PalavraDaColuna(ColunaItem c);
// A value written to column `c`: money as the window writes it, or its exact decimal with
// `separador`; the cancel flag as the table's text, "S" or "N".
std::string TextoDoValor(ColunaItem c, Currency v);
std::string ValorExato(ColunaItem c, Currency v, char separador);

// The preview's parts: its title (printer, day, rule); the table of writes (item, CCF, COO,
// column, old → new, total moved), the five totals before and after, and the totals the plan
// still leaves differing. Money as the window writes it.
std::string TituloDaPrevisao(const PlanoDeCorrecao& plano);
std::vector<std::string> TabelaDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao);
// The whole preview as text lines: the title, the warnings, "Por que difere" with the causes, the table.
std::vector<std::string> LinhasDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao);
