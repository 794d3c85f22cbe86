#pragma once

#include <string>
#include <vector>

#include "Verificacao.h"

// One column of one item row to write; the cancel flag as 1 (cancelled) or 0 (ValorDoCancelado).
struct Alteracao {
    Variant idItem;
    std::int64_t ccf = 0;  // of the item's coupon
    std::int64_t coo = 0;
    ColunaItem coluna = ColunaItem::valUn;
    Currency antigo;
    Currency novo;
    Total total = kLiquido;  // the total the write moves
    // Why this row and value, where the data shows it; empty for the first row that qualifies.
    std::string motivo;
};

// A correction of one printer-day, computed without writing anything.
struct PlanoDeCorrecao {
    DiaDeEcf dia;
    Regra regra = Regra::Arredondamento;
    FaixaCoo faixa;  // the reduction's documents
    // None of cancellations, discounts, surcharges and net sales differs.
    bool dadosOk = false;
    std::vector<Alteracao> alteracoes;
    // Each difference whole into the first row (by quantity) that qualifies, the causes found
    // ignored: written only when the user chooses it on purpose.
    std::vector<Alteracao> semCausas;
    // This plan is that choice.
    bool forcado = false;
    // What the data says of the differences, one line each, for the preview's "Por que difere".
    std::vector<std::string> causas;
    // Writes the seed's rule would make that are far from the product's usual price: never
    // written without the choice on purpose.
    std::vector<Alteracao> suspeitas;
    // Warnings known from the plan's own reads.
    std::vector<std::string> avisos;
    // Items the plan writes that are not one row, nor equal rows, in a table without a key.
    std::vector<Variant> naoUnicos;
    Totais reducao{};
    Totais antes{};
    // Whether all five agree by the other rule.
    std::optional<bool> outraRegraConfere;
    // The mark of the rows the plan was read from, checked again before the first write.
    std::string marca;
    // A plan from the printer's file: the file's name and its SHA-256, which its record keeps; empty otherwise.
    std::string arquivoEcf, sha256ArquivoEcf;
};

// The choice on purpose: the same printer-day with the seed's writes.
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
    TravaDoDia(FonteDeVendas& fonte, const DiaDeEcf& dia, int segundos = kEsperaPelaTrava);
    ~TravaDoDia();
    TravaDoDia(const TravaDoDia&) = delete;
    TravaDoDia& operator=(const TravaDoDia&) = delete;

private:
    FonteDeVendas& fonte_;
    DiaDeEcf dia_;
};

// A transaction of the source, rolled back when its owner goes without confirming it (which is how
// a read-only one ends).
class Transacao {
public:
    enum class Modo { Gravacao, Leitura };
    Transacao(FonteDeVendas& fonte, Modo modo);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;
    void Confirmar();

private:
    FonteDeVendas& fonte_;
    bool aberta_ = true;
};

// The writes that bring cancellations, discounts, surcharges and net sales of `r` towards its
// reduction, read again from one snapshot of the data (raises kDadosMudaram when they are not
// those `r` added). The parts of a difference that missing coupons or documents left out of the
// selection explain are not written; rows off their product's usual price are put back to it when
// that alone, with the first qualifying rows for what remains, makes all five totals agree;
// otherwise each remaining difference goes whole into the first row (by quantity) that qualifies,
// a later decision seeing the values planned before it. Nothing is planned unless `r` added every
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
