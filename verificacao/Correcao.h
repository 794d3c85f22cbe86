#pragma once

#include <string>
#include <vector>

#include "Achado.h"
#include "Detalhes.h"
#include "Verificacao.h"

// Why a write takes its row and value, where the data shows it.
enum class MotivoDaAlteracao {
    Nenhum,           // the first row that qualifies
    PrecoHabitual,    // the product's usual price (Alteracao::idProduto, linhasDoHabitual, habitualDoDia)
    ValorDoArquivo,   // the printer's file's value
    ParteDoSubtotal,  // the item's share of the file's subtotal discount (valDesconto) or surcharge
};

// One column of one item row to write; the cancel flag as 1 (cancelled) or 0 (ValorDoCancelado).
struct Alteracao {
    Variant idItem;
    std::int64_t ccf = 0;  // of the item's coupon
    std::int64_t coo = 0;
    ColunaItem coluna = ColunaItem::valUn;
    Currency antigo;
    Currency novo;
    Total total = kLiquido;  // the total the write moves
    MotivoDaAlteracao motivo = MotivoDaAlteracao::Nenhum;
    // For a usual price: the product, how many rows hold it, and whether they are of the day or of
    // the days before.
    std::int64_t idProduto = 0;
    std::int64_t linhasDoHabitual = 0;
    bool habitualDoDia = true;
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

// What a refusal for no row (NenhumItem, PrecoInexato, VB) found, beyond its kind.
struct MotivoDaRecusa {
    enum class Passo {
        NaoConferem,       // the writes found do not make all five agree
        NenhumQualifica,   // no row of the kind `total`'s correction writes
        ValorNaoPositivo,  // each qualifying row's value would become zero or below
        NaoCabe,           // the amount fits no qualifying row's column of `casas` decimals
        NaoMoveExato,      // no qualifying row moves by exactly the amount under the day's rule
        VB,                // VB differs by `valor`; the other four's writes would move it by `vb`
    };
    Passo passo = Passo::NaoConferem;
    Total total = kLiquido;  // the correction's total
    Currency valor{};        // its amount
    Currency vb{};
    std::optional<int> casas{};  // none: four
    // The day's item rows with a NULL quantity, unit price, discount or surcharge, which "Filtrar"
    // counts as zero: what most often leaves a day that no write brings back.
    std::int64_t itensNulos = 0;
};

// One line of "Por que difere": what the data says of a part of the differences.
struct CausaDoPlano {
    enum class Tipo {
        DocumentosFora,    // `valor` of `total` is of `documentos`, left out of the selection
        CuponsFaltando,    // `valor` of `total` is of the coupons `ccfs`, missing in the database
        PrecoHabitual,     // `alteracao` puts a row back to its product's usual price
        AjusteDoSubtotal,  // `achado`, a subtotal adjustment of the file, shared among its coupon's items
    };
    Tipo tipo = Tipo::DocumentosFora;
    Total total = kLiquido;
    Currency valor{};
    std::vector<DocumentoFora> documentos{};
    std::vector<std::int64_t> ccfs{};
    Alteracao alteracao{};
    Achado achado{};
};

// A warning known from the plan's own reads.
struct AvisoDoPlano {
    enum class Tipo {
        Suspeita,           // `alteracao` is far from its product's usual price
        LinhasIguais,       // `alteracao`'s item has `linhas` equal rows in a table without a key
        ItemNaoUnico,       // `alteracao`'s item is not one row in a table without a key
        AchadoNaoGravado,   // `achado`, of the printer's file, is none of the plan's writes
        ContinuaDiferente,  // `achado`, a coupon's stored total, still differs after the correction
    };
    Tipo tipo = Tipo::Suspeita;
    Alteracao alteracao{};
    std::int64_t linhas = 0;
    Achado achado{};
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
    // Why `alteracoes` is empty where the totals differ.
    RecusaDoPlano recusa = RecusaDoPlano::Nenhuma;
    MotivoDaRecusa motivo;
    // Each difference whole into the first row (by quantity) that qualifies, the causes found
    // ignored: written only when the user chooses it on purpose, where the plan writes nothing.
    std::vector<Alteracao> semCausas;
    // The error that rule ends in, where its first qualifying row holds a NULL to add to.
    std::string falhaSemCausas;
    // This plan is that choice.
    bool forcado = false;
    // What the data says of the differences, for the preview's "Por que difere".
    std::vector<CausaDoPlano> causas;
    // Writes the plan would make that are far from the product's usual price: never written
    // without the choice on purpose.
    std::vector<Alteracao> suspeitas;
    // Warnings known from the plan's own reads.
    std::vector<AvisoDoPlano> avisos;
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

// The choice on purpose, offered only where the plan writes nothing and that rule writes something:
// the same printer-day with the seed's writes. Forcado raises falhaSemCausas where it has one.
bool TemEscolhaForcada(const PlanoDeCorrecao& plano);
PlanoDeCorrecao Forcado(const PlanoDeCorrecao& plano);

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

// The column a correction of total `t` writes: a unit price for cancellations and net sales, the
// discount and surcharge for theirs.
ColunaItem ColunaDaCorrecao(Total t);
// A value written to column `c` as its exact decimal with `separador`; the cancel flag as the
// table's text, "S" or "N".
std::string ValorExato(ColunaItem c, Currency v, char separador);
