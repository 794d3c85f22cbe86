#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Correcao.h"
#include "FonteDeVendas.h"
#include "LeitorEcf.h"
#include "Verificacao.h"

// The confrontation of the database with the printer's own file: for each reduction of the file,
// what the database holds differently, in three levels (the reduction, its coupons, their items).

enum class NivelDoAchado { Reducao, Cupom, Item };

enum class TipoDeAchado {
    // A reduction, by its CRZ.
    ReducaoFaltaNoBanco,   // in the file, not in the database
    ReducaoFaltaNoArquivo, // in the database, not in the file, though the file covers its CRZ or day
    TotalDaReducao,        // one of its five totals (Achado::total)
    CooDaReducao,          // its own COO, the end of its COO range
    InicioDaFaixa,         // the first COO of its range, where both hold the reduction before it
    // A coupon of the reduction's range, by COO.
    CupomFaltaNoBanco,
    CupomFaltaNoArquivo,   // a fiscal coupon of the database with a COO that no coupon of the file has
    CcfDoCupom,
    CancelamentoDoCupom,
    // The discount or surcharge on its subtotal: the database's item discounts (surcharges) of the
    // coupon add up to other than the file's item discounts plus the subtotal's.
    DescontoNoSubtotal,
    AcrescimoNoSubtotal,
    TotalDoCupom,          // its stored net total (valTotal): never among the findings, listed apart
    ItensDoCupom,          // how many items it has, where items are paired by their order and the counts differ
    // An item of a coupon, by its number in the coupon.
    ItemFaltaNoBanco,
    ItemFaltaNoArquivo,
    Quantidade,
    ValorUnitario,
    Desconto,
    Acrescimo,
    CancelamentoDoItem,
};
NivelDoAchado NivelDe(TipoDeAchado t);
// The kind as the user reads it: "cupom falta no banco", "valor unitário"…
const char* NomeDoAchado(TipoDeAchado t);

// One item's new value of a subtotal adjustment that differs, as "Corrigir pelo arquivo" writes it.
struct ParteDoAjuste {
    std::int64_t idItem = 0;
    int numItem = 0;
    Currency antigo, novo;
};

// One difference between the file and the database.
struct Achado {
    TipoDeAchado tipo = TipoDeAchado::ReducaoFaltaNoBanco;
    int crz = 0;
    std::int64_t coo = 0;  // the coupon's, for coupons and items
    std::int64_t ccf = 0;  // the file's, or the database's when the file has no such coupon
    int numItem = 0;
    std::optional<Total> total;  // which total, for TotalDaReducao
    // Both values, where the kind compares one: money, quantities, COO and CCF as numbers, a
    // cancellation as 1 (cancelled) or 0. None: that side has no such record, or the column is NULL
    // or holds something else.
    // A subtotal adjustment: the file's amount, and what the database's items hold beyond the
    // file's item discounts (surcharges).
    std::optional<Currency> arquivo, banco;
    // A subtotal adjustment's new values on the coupon's items: what its difference comes to on each.
    std::vector<ParteDoAjuste> partes;
    // The database's row of the item (0 when it has none), for a correction from the file.
    std::int64_t idItem = 0;
    // This finding's share of the difference "Filtrar" shows for the day (reduction less items), in
    // each of the five totals, by the day's rule: an item's or coupon's is the file's amount less
    // the database's, a reduction total's the database's less the file's.
    Totais efeito{};
};

// One reduction of the printer, in the file, in the database or in both.
struct DiaConfrontado {
    int crz = 0;
    std::chrono::year_month_day dia{};  // of movement: the file's, else the database's
    bool noArquivo = false, noBanco = false;
    FaixaCoo faixaArquivo, faixaBanco;
    // The rule of the file's items (the printer's), by which the amounts are brought to the cent.
    Regra regra = Regra::Arredondamento;
    Totais totaisArquivo{}, totaisBanco{};  // the reduction's five totals, on each side
    // "Filtrar"'s item totals of the database's reduction (its own COO range), by the rule.
    Totais itensBanco{};
    std::vector<Achado> achados;  // reductions, then coupons by COO, each before its items
    // The coupons whose stored net total (valTotal) is not the file's, by COO: they move none of
    // the five totals, and no correction writes them.
    std::vector<Achado> totaisGuardados;
    // Why the findings do not add up to "Filtrar"'s difference, when they do not; empty when they do.
    std::string naoSoma;
    // The database keeps no item numbers (ColunaOpcional::NumItem): its items were paired with the
    // file's by their order in each coupon (idItem).
    bool itensPelaOrdem = false;

    // What "Filtrar" shows by the rule: the reduction's totals less the items'; zeros without a reduction.
    Totais DiferencaDoFiltrar() const;
    Totais SomaDosAchados() const;
};

struct Confronto {
    std::string serie;
    std::vector<DiaConfrontado> dias;  // by CRZ
    // The optional columns the database lacks that the confrontation reads (the items' numbers,
    // the coupons' stored totals): what it could not do is said with its findings.
    std::vector<ColunaOpcional> semColunas;
    // Something differs that is a finding; stored coupon totals alone do not make a difference.
    bool Difere() const;
    std::size_t Achados() const;
    std::size_t TotaisGuardados() const;
};

// Confronts the file's reductions (read through a filter: its printer and days) with the
// database. For each reduction it reads the database's documents of its COO range once, by the
// printer's index, and the amounts of the file's rows that differ in one more read. `regra`
// replaces the rule of the file's items. `progresso` is told after each reduction.
Confronto Confrontar(FonteDeVendas& fonte, const ArquivoEcf& arquivo, const FiltroEcf& filtro,
                     std::optional<Regra> regra = std::nullopt,
                     const std::function<void(int feitos, int total)>& progresso = {});
// The same on several sources at once, one thread each, so that the server reads one reduction's
// documents while another is compared: the same reductions in the same order with the same
// findings, `progresso` told on the calling thread in order. The first source also reads the
// reductions. An error of any source ends it with that error, as on one source; nothing is returned.
Confronto Confrontar(const std::vector<FonteDeVendas*>& fontes, const ArquivoEcf& arquivo, const FiltroEcf& filtro,
                     std::optional<Regra> regra = std::nullopt,
                     const std::function<void(int feitos, int total)>& progresso = {});

// A subtotal adjustment (or its difference) shared among a coupon's items by their values: each
// its proportional part to the cent below, and the cents left one each to the largest items first
// (the first of equal ones). Items of no value (none above zero) share alike. `valor` is whole cents.
std::vector<Currency> PartesDoSubtotal(Currency valor, const std::vector<Currency>& valores);

// The SHA-256 of a file's bytes, in lowercase hex; raises an Erro naming the file when it cannot be read.
std::string Sha256DoArquivo(const std::filesystem::path& caminho);

// "Corrigir pelo arquivo": the plan of one reduction confronted, whose writes are the file's
// quantity, unit price, discount, surcharge and cancel flag ("S" or "N") on the database's item rows
// where they differ, each with the database's value as the old one, and the new item discounts
// (surcharges) of a coupon whose subtotal adjustment differs (its `partes`, which "Por que difere"
// explains). Nothing else is written: the other findings (coupons and items missing on either
// side, a coupon's cancellation, the reduction's own, a cancel flag the database holds as neither
// text) and the stored totals that will still differ are the plan's warnings, and neither rows
// nor documents are created or removed. `arquivo` and `sha256` name the file in
// the correction's record. Reads the mark of the rows the confrontation read: confront and plan in
// one snapshot, under the printer-day's lock (TravaDoDia), then preview and apply as "Corrigir"
// does (PreverCorrecao, AplicarComRegistro).
PlanoDeCorrecao PlanejarPeloArquivo(FonteDeVendas& fonte, const std::string& serie, const DiaConfrontado& dia,
                                    const std::string& arquivo, const std::string& sha256);
