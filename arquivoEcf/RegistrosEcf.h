#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Currency.h"

// The records of the printer's electronic file that the system reads, one struct per record type,
// with every field in its own type: counters as integers, money as Currency, dates as calendar
// days, texts without their blank padding. docs/arquivo-ecf.md gives each field's position.

// A number with its implied decimals, exact: valor × 10^-casas.
struct NumeroDecimal {
    std::int64_t valor = 0;
    int casas = 0;

    // Whether money (four decimals) holds the value exactly: any value of up to four decimals, and
    // one of more whose digits past the fourth are zeros.
    bool CabeEmQuatroCasas() const;
    // The same value as money, exact; an Erro where it does not fit.
    Currency Moeda() const;
    // The value with a decimal comma and all its decimals: "0,001500".
    std::string Texto() const;
    // Equal values, whatever their decimals (1,50 with two equals 1,500 with three).
    friend bool operator==(const NumeroDecimal& a, const NumeroDecimal& b);
};

using DataEcf = std::chrono::year_month_day;
// A time of day in seconds since midnight.
using HoraEcf = std::chrono::seconds;

// Identification of the printer; the first record of every file.
struct RegistroE01 {
    std::string numeroFabricacao;
    std::string mfAdicional;
    std::string tipoEcf;
    std::string marca;
    std::string modelo;
    std::string versaoSb;
    std::optional<DataEcf> dataSb;
    std::optional<HoraEcf> horaSb;
    int numeroSequencial = 0;
    std::string cnpj;  // 14 digits, leading zeros kept
    std::string comandoGeracao;
    int crzInicial = 0, crzFinal = 0;
    std::optional<DataEcf> dataInicial, dataFinal;
    std::string versaoBiblioteca;
    std::string versaoAto;
};

// One reduction Z.
struct RegistroE12 {
    int numeroUsuario = 0;
    int crz = 0;
    int coo = 0;  // the reduction's own COO; the coupons of this reduction have the COOs after the previous one's
    int cro = 0;
    DataEcf dataMovimento{};
    std::optional<DataEcf> dataEmissao;
    std::optional<HoraEcf> horaEmissao;
    Currency vendaBruta;
    char incidenciaDescontoIssqn = ' ';  // 'S', 'N', or ' ' in a line without that field
};

// One partial totalizer of a reduction: a tax rate's totalizer, "Can-T", "DT", "AT" and the like.
struct RegistroE13 {
    int numeroUsuario = 0;
    int crz = 0;
    std::string totalizador;
    Currency valor;
};

// One coupon.
struct RegistroE14 {
    int numeroUsuario = 0;
    int ccf = 0;
    int coo = 0;
    DataEcf dataInicio{};
    Currency subtotal;
    Currency desconto;        // an amount, or a percentage when tipoDesconto is 'P'
    char tipoDesconto = ' ';  // 'V' amount, 'P' percentage, ' ' none
    Currency acrescimo;
    char tipoAcrescimo = ' ';
    Currency totalLiquido;
    bool cancelado = false;
    Currency acrescimoCancelado;
    char ordemDescontoAcrescimo = ' ';  // 'D' or 'A': which of the two came first
    std::string nomeAdquirente;
    std::string cpfCnpjAdquirente;  // 14 digits, leading zeros kept
};

// One item of a coupon.
struct RegistroE15 {
    int numeroUsuario = 0;
    int coo = 0;
    int ccf = 0;
    int numeroItem = 0;
    std::string codigo;
    std::string descricao;
    NumeroDecimal quantidade;  // with the decimals the line states
    std::string unidade;
    NumeroDecimal valorUnitario;  // with the decimals the line states
    Currency desconto;
    Currency acrescimo;
    Currency totalLiquido;
    std::string totalizador;
    char cancelamento = 'N';            // 'S' whole item cancelled, 'P' partly, 'N' not
    NumeroDecimal quantidadeCancelada;  // with the quantity's decimals
    Currency valorCancelado;
    Currency acrescimoCancelado;
    char arredondamentoOuTruncamento = ' ';  // 'A' rounding, 'T' truncation
    char producaoPropria = ' ';              // 'P' or 'T' in a line of 268 characters; ' ' in one of 267
};

// One document that is not a coupon: a reading, a reduction, a non-fiscal receipt, a report.
struct RegistroE16 {
    int numeroUsuario = 0;
    int coo = 0;
    int gnf = 0, grg = 0, cdc = 0;
    int crz = 0;              // only for a reduction; 0 in a line without that field
    std::string denominacao;  // "RZ", "LX", "CN", "RG", …
    std::optional<DataEcf> dataFinal;
    std::optional<HoraEcf> horaFinal;
};

// A coupon's discount and surcharge on its subtotal as amounts, to the cent.
struct AjustesDoSubtotal {
    Currency desconto, acrescimo;
};
// A percentage is of the subtotal (field 09); the second of the two, by the order of field 17 (the
// discount first when it is blank), is of the subtotal less the discount or plus the surcharge. The
// layout does not say how the printer brings a percentage to the cent: by rounding (half a cent up),
// or by truncation where truncation alone gives the coupon's net total (field 14). The surcharge is
// net of its cancelled part (field 16).
AjustesDoSubtotal AjustesDoCupom(const RegistroE14& c);

using RegistroEcf = std::variant<RegistroE01, RegistroE12, RegistroE13, RegistroE14, RegistroE15, RegistroE16>;

// A date as the window writes it, "dd/mm/aaaa".
std::string TextoDataEcf(DataEcf d);
