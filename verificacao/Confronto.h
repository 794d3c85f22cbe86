#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Achado.h"
#include "Correcao.h"
#include "FonteDeVendas.h"
#include "LeitorEcf.h"
#include "Verificacao.h"

// The confrontation of the database with the printer's own file: for each reduction of the file,
// what the database holds differently, in three levels (the reduction, its coupons, their items).

// Why a reduction's findings do not add up to "Filtrar"'s difference.
enum class MotivoDeNaoSomar {
    SemReducaoNoArquivo,  // the file does not have this reduction
    SemReducaoNoBanco,    // the database does not: "Filtrar" does not show the day
    OutraFaixa,           // the database's COO range is not the file's: "Filtrar" adds another range's documents
    ItensDoArquivo,       // the file's items, each value brought to the cent by the rule, do not add up to its totals
    Outro,                // none of these
};

// One reduction of the printer, in the database or in both.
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
    std::vector<MotivoDeNaoSomar> naoSoma;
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
