#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Verificacao.h"

// The facts behind the differences of a verified printer-day, read from the same data, and the
// readings built from them and nothing else.

// A document of the printer inside the reduction's COO range that the selection leaves out.
struct DocumentoFora {
    std::int64_t idMovimentacao = 0;
    std::int64_t ccf = 0;  // 0: none
    std::int64_t coo = 0;
    std::string tpNota;
    std::optional<std::string> estado;
    // Why the selection leaves it out: its type (not a fiscal coupon's), its state ("M" or NULL), or both.
    bool foraPeloTipo = false, foraPeloEstado = false;
    int itens = 0;
    // What its items would add to each total, counted as the verification counts a document of its
    // state, each value brought to two decimals by the verification's rule.
    Totais soma{};
    // The totals that differ now and would agree with it counted.
    std::vector<Total> conferiria;
};

// A coupon number that a pass names missing, and what the COO range holds under that number.
struct CupomFaltando {
    enum class Situacao {
        ForaDaBase,     // no document of the range has it
        SemItens,       // a selected coupon with no item rows
        ForaDaSelecao,  // a document of the range that the selection leaves out
    };
    std::int64_t ccf = 0;
    bool passoItens = false;
    bool passoCupons = false;
    Situacao situacao = Situacao::ForaDaBase;
    // For ForaDaSelecao, the first document read under that number.
    std::optional<DocumentoFora> documento;
};

// An item row of a selected coupon whose stored subtotal is not quantity x unit value + surcharge
// - discount brought to two decimals by the rule.
struct SubtotalDivergente {
    std::int64_t idItem = 0;
    std::int64_t idMovimentacao = 0;
    std::int64_t ccf = 0;
    std::int64_t coo = 0;
    Currency subTotal;
    Currency calculado;
    Currency Diferenca() const { return subTotal - calculado; }
    // How each total would move with the stored subtotal as the item's value: gross sales always,
    // and cancellations or net sales as the item counts.
    Totais efeito{};
};

// A selected coupon as the verification counts it: the sums of its items' values, each brought to
// two decimals by the rule, so that the coupons add up to the item totals.
struct CupomDetalhado {
    std::int64_t idMovimentacao = 0;
    std::int64_t ccf = 0;
    std::int64_t coo = 0;
    std::string estado;
    int itens = 0;
    Totais totais{};
    Totais totaisOutraRegra{};
    // Named by a reading.
    bool citado = false;
};

// An item row of a selected coupon, with the columns a correction reads and writes.
struct LinhaDoDia {
    std::int64_t idItem = 0;
    std::int64_t idMovimentacao = 0;
    std::int64_t ccf = 0;
    std::int64_t coo = 0;
    std::int64_t idProduto = 0;
    std::optional<Currency> qtde;
    std::optional<Currency> colunas[3];  // by ColunaItem; nothing for NULL
    // The cancel flag where it is "S" or "N"; '\0' for NULL and any other text. A character, not
    // the text: a day keeps one of these for every item row.
    char cancelado = '\0';
    bool emitido = false;  // the coupon's status is "E"
    const std::optional<Currency>& Coluna(ColunaItem c) const { return colunas[static_cast<int>(c)]; }
    bool Cancelada() const { return cancelado == 'S'; }
    bool Valida() const { return cancelado == 'N'; }
};

// A product's usual unit price: the most frequent one of its other item rows of the day, or, where
// the day has fewer than three of them, of the printer's item rows of the days before.
struct PrecoHabitual {
    Currency valUn;
    std::int64_t linhas = 0;  // the rows it is the most frequent of
    bool doDia = true;
};

// An item row whose unit price is not its product's usual one, and what the usual price would add
// to each item total.
struct PrecoForaDoPadrao {
    std::int64_t idItem = 0;
    std::int64_t ccf = 0;
    std::int64_t coo = 0;
    std::int64_t idProduto = 0;
    bool cancelado = false;
    Currency valUn;
    PrecoHabitual habitual;
    Totais efeito{};
};

// The days before a printer-day whose item rows give a product its usual price when the day has
// too few rows of it.
inline constexpr int kDiasDePrecos = 31;

// A fact a reading of the differences names, with what it adds to the total read.
struct CausaLida {
    enum class Tipo {
        DocumentoFora,     // Detalhes::fora[indice], counted
        DocumentosFora,    // all of them together
        Subtotal,          // Detalhes::subtotais[indice], counted by its stored subtotal
        Subtotais,         // all of them together
        Preco,             // Detalhes::precos[indice] at its product's usual price
        Precos,            // all of them together
        AcrescimoPerdido,  // a surcharge of `quantia` the item rows lack (above zero) or hold too many of
        DescontoPerdido,   // a discount of `quantia`, alike
    };
    Tipo tipo = Tipo::DocumentoFora;
    std::size_t indice = 0;
    Currency valor{};    // what it adds to the total
    Currency quantia{};  // a lost discount's or surcharge's own amount
    // A fact that holds all the others of its kind.
    bool Grupo() const { return tipo == Tipo::DocumentosFora || tipo == Tipo::Subtotais || tipo == Tipo::Precos; }
};

// One reading of a verified printer-day: what the data says of the differences.
struct LeituraDoDia {
    enum class Tipo {
        DadosMudaram,       // the items changed since the check: the details are of the data now
        TodosConferem,      // all five agree by the day's rule
        TodosNaOutraRegra,  // all five agree by the other rule: the printer likely uses that one
        Total,              // one total that differs
        DeQueItens,         // the data do not tell whose the discount and surcharge of the readings are
    };
    Tipo tipo = Tipo::Total;
    Total total = kVB;
    Currency diferenca{};  // the reduction's less the items'
    // Total: the reading of all five at once, where it takes more than one fact or a lost discount
    // or surcharge for this total, each part with its amount, adding up to the difference.
    std::vector<CausaLida> juntas{};
    // Otherwise the facts of exactly the difference, up to kMaximoDeCausas, and how many more...
    std::vector<CausaLida> unicas{};
    std::size_t outrasUnicas = 0;
    // ...or, with none, pairs of facts that add up to it.
    std::vector<std::pair<CausaLida, CausaLida>> pares{};
    bool confereNaOutraRegra = false;
    // Items are lacking and coupons are missing (Detalhes::faltando): they are named.
    bool faltando = false;
    // No cause found in the data: only the printer's file can tell.
    bool semCausa = false;
    // DeQueItens: of the discount, of the surcharge.
    bool desconto = false, acrescimo = false;
};

// Up to this many facts of a total's exact difference are named; the rest are counted.
inline constexpr std::size_t kMaximoDeCausas = 3;

struct Detalhes {
    DiaDeEcf dia;
    Regra regra = Regra::Arredondamento;
    int crz = 0;
    FaixaCoo faixa;
    Totais totaisReducao{};
    // The item totals as read now, by the rule and by the other one.
    Totais totaisItens{};
    Totais totaisOutraRegra{};
    // The items read now do not add up to the totals of the check the details were asked for.
    bool dadosMudaram = false;

    // One per differing total (or one when all agree in a rule).
    std::vector<LeituraDoDia> leituras;
    std::vector<DocumentoFora> fora;
    // All of them together.
    Totais somaFora{};
    std::vector<Total> foraConferiria;
    // Both passes, as Filtrar with "Cupons Faltando" names them, and each number once.
    std::vector<std::int64_t> faltandoItens;
    std::vector<std::int64_t> faltandoCupons;
    std::vector<CupomFaltando> faltando;
    std::vector<SubtotalDivergente> subtotais;
    std::vector<CupomDetalhado> cupons;
    std::vector<PrecoForaDoPadrao> precos;
    // Per product of the day, its usual price where it has one.
    std::map<std::int64_t, PrecoHabitual> habituais;
    // Every item row of the selected coupons, in the order read.
    std::vector<LinhaDoDia> linhas;
    // With ExplicarDia's doPlano, the mark of the rows read, as FonteDeVendas::MarcaDosDados gives it
    // of the same data; empty without.
    std::string marca;

    Currency Diferenca(Total k) const { return totaisReducao[k] - totaisItens[k]; }
    bool ConfereNaOutraRegra(Total k) const {
        return Comparar(totaisReducao[k], totaisOutraRegra[k]) == Veredito::Igual;
    }
};

// The details of the printer-day, reduction and rule of `r`, read through `fonte` in one pass over
// the documents of its COO range. With `doPlano`, the read a correction's plan makes: with the mark
// of the rows read (Detalhes::marca), which the details alone do not need, and without the stored
// subtotals, which a plan does not use (Detalhes::subtotais stays empty). Raises Erro when `r` found
// no reduction.
Detalhes ExplicarDia(FonteDeVendas& fonte, const Resultado& r, bool doPlano = false);
// The same with a large range cut into consecutive parts, each read through a source of its own on
// a thread of its own (the first on the calling thread), so that the server reads them at once: the
// same details as one pass over the whole range. The first source reads what the parts need after.
Detalhes ExplicarDia(const std::vector<FonteDeVendas*>& fontes, const Resultado& r, bool doPlano = false);
// How many sources the read of a range is worth: one per part of it, at most kFontesDoDia (a fourth
// connection still took a fifth off a large day's read on the bench's server). A program hands
// ExplicarDia, PlanejarCorrecao and AplicarCorrecao that many, the first its own.
inline constexpr std::size_t kFontesDoDia = 4;
std::size_t FontesUteis(FaixaCoo faixa);
// The range cut into at most `partes` consecutive parts of about as many COOs each, none of fewer
// than a thousand COOs but where the range is smaller.
std::vector<FaixaCoo> PartesDaFaixa(FaixaCoo faixa, std::size_t partes);
