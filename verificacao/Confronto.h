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
    TotalDoCupom,          // its net total (valTotal), where none of its items differs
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
    std::optional<Currency> arquivo, banco;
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
    std::vector<Achado> achados;  // reductions, then coupons by COO with their items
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
    bool Difere() const;
    std::size_t Achados() const;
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

// The reductions alone, as Confrontar finds them (missing on either side, their five totals, their
// COO range), without reading a document of the database: cheap enough for a whole period.
Confronto ConfrontarReducoes(FonteDeVendas& fonte, const ArquivoEcf& arquivo, const FiltroEcf& filtro);

// The SHA-256 of a file's bytes, in lowercase hex; raises an Erro naming the file when it cannot be read.
std::string Sha256DoArquivo(const std::filesystem::path& caminho);

// "Corrigir pelo arquivo": the plan of one reduction confronted, whose writes are the file's
// quantity, unit price, discount, surcharge and cancel flag ("S" or "N") on the database's item rows
// where they differ, each with the database's value as the old one. Nothing else is written: the
// other findings (coupons and items missing on either side, a coupon's cancellation, the
// reduction's own, a cancel flag the database holds as neither text) are the plan's warnings,
// and neither rows nor documents are created or removed. `arquivo` and `sha256` name the file in
// the correction's record. Reads the mark of the rows the confrontation read: confront and plan in
// one snapshot, under the printer-day's lock (TravaDoDia), then preview and apply as "Corrigir"
// does (PreverCorrecao, AplicarComRegistro).
PlanoDeCorrecao PlanejarPeloArquivo(FonteDeVendas& fonte, const std::string& serie, const DiaConfrontado& dia,
                                    const std::string& arquivo, const std::string& sha256);
