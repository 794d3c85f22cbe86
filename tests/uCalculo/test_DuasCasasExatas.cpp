#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "Currency.h"
#include "DuasCasasExatas.h"
#include "TCalculo.h"

namespace {

double Proximo(const std::string& texto) {
    double d = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), d);
    return d;
}

// What the rules give on the double nearest the text, the way the verification took every value.
Currency PeloDouble(const std::string& texto, bool arredondar) {
    const double v = Proximo(texto);
    return (arredondar ? TCalculo::Arredondamento(v, -2) : TCalculo::Truncamento(v, -2)).ToCurrency();
}

TEST(DuasCasasExatas, TextosLidosERecusados) {
    struct Caso {
        const char* texto;
        bool lido;
        bool negativo;
        std::uint64_t centavos;
        std::uint32_t resto;
    };
    const Caso casos[] = {
        {"0", true, false, 0, 0},
        {"12.345", true, false, 1234, 500000000},
        {"-0.0050000", true, true, 0, 500000000},
        {"999999.999999999", true, false, 99999999, 999999900},
        {"7.120000000000", true, false, 712, 0},  // zeros beyond nine decimals change nothing
        {"1.0000000001", false, false, 0, 0},     // a tenth digit that is not a zero
        {"1000000", false, false, 0, 0},          // seven integer digits
        {"", false, false, 0, 0},
        {"-", false, false, 0, 0},
        {".5", false, false, 0, 0},
        {"5.", false, false, 0, 0},
        {"1e3", false, false, 0, 0},
        {"+1", false, false, 0, 0},
        {"1,5", false, false, 0, 0},
        {"1.5 ", false, false, 0, 0},
    };
    for (const Caso& c : casos) {
        const std::optional<DecimalCurto> d = LerDecimalCurto(c.texto);
        ASSERT_EQ(d.has_value(), c.lido) << c.texto;
        if (!d) continue;
        EXPECT_EQ(d->negativo, c.negativo) << c.texto;
        EXPECT_EQ(d->centavos, c.centavos) << c.texto;
        EXPECT_EQ(d->resto, c.resto) << c.texto;
    }
}

// Cases that show each branch: cut, below and above the half, the half itself, the tolerance after it.
TEST(DuasCasasExatas, RegrasNosLimites) {
    struct Caso {
        const char* texto;
        std::int64_t truncado;
        std::optional<std::int64_t> arredondado;  // nothing: decided by the double
    };
    const Caso casos[] = {
        {"2.3449990", 23400, 23400},
        {"2.3450000", 23400, std::nullopt},
        {"2.3550000", 23500, std::nullopt},
        {"2.345000010", 23400, std::nullopt},
        {"2.345000021", 23400, 23500},
        {"2.344999999", 23400, std::nullopt},
        {"2.3459999", 23400, 23500},
        {"-2.3460000", -23400, -23500},
        {"-0.0049990", 0, 0},
        {"0.9999999", 9900, 10000},
        {"999999.9950000", 9999999900, std::nullopt},
        {"999999.996", 9999999900, 10000000000},
    };
    for (const Caso& c : casos) {
        const DecimalCurto d = *LerDecimalCurto(c.texto);
        EXPECT_EQ(TruncamentoExato(d).Count(), c.truncado) << c.texto;
        const std::optional<Currency> a = ArredondamentoExato(d);
        ASSERT_EQ(a.has_value(), c.arredondado.has_value()) << c.texto;
        // The exact answer, when there is one, is the rule's on the double.
        EXPECT_EQ(TruncamentoExato(d), PeloDouble(c.texto, false)) << c.texto;
        if (a) {
            EXPECT_EQ(a->Count(), *c.arredondado) << c.texto;
            EXPECT_EQ(*a, PeloDouble(c.texto, true)) << c.texto;
        }
    }
}

// Every text the exact reading decides gives what the rules give on the nearest double: every
// fraction of four digits on several integer parts, the neighbourhood of each half cent to the
// ninth decimal, and random values of seven decimals (the scale of an item value) of any size.
TEST(DuasCasasExatas, IgualAoDoubleEmTodaAFaixa) {
    long comparados = 0, peloDouble = 0;
    auto conferir = [&](const std::string& texto) {
        const std::optional<DecimalCurto> d = LerDecimalCurto(texto);
        ASSERT_TRUE(d) << texto;
        ASSERT_EQ(TruncamentoExato(*d), PeloDouble(texto, false)) << texto;
        if (const std::optional<Currency> a = ArredondamentoExato(*d)) {
            ASSERT_EQ(*a, PeloDouble(texto, true)) << texto;
        } else {
            ++peloDouble;
        }
        ++comparados;
    };
    auto texto = [](bool negativo, std::uint64_t inteiro, std::uint64_t fracao, int casas) {
        std::string f = std::to_string(fracao);
        f.insert(0, static_cast<std::size_t>(casas) - f.size(), '0');
        return (negativo ? "-" : "") + std::to_string(inteiro) + "." + f;
    };
    for (const std::uint64_t inteiro : {0ULL, 3ULL, 40ULL, 871ULL, 99999ULL, 999999ULL})
        for (std::uint64_t centavos = 0; centavos < 100; ++centavos)
            for (std::int64_t passo = -40; passo <= 40; ++passo)
                conferir(texto(false, inteiro,
                               static_cast<std::uint64_t>(static_cast<std::int64_t>(centavos * 10000000 + 5000000) +
                                                          passo),
                               9));
    // Away from the half cents the double decides only exact halves: under one value in a hundred.
    comparados = peloDouble = 0;
    for (const std::uint64_t inteiro : {0ULL, 1ULL, 9ULL, 10ULL, 99ULL, 1234ULL, 65535ULL, 999999ULL})
        for (std::uint64_t fracao = 0; fracao < 10000; ++fracao) conferir(texto(inteiro % 2 == 1, inteiro, fracao, 4));
    std::mt19937_64 gerador(20170113);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t limite = std::uint64_t{1} << (gerador() % 20);
        conferir(texto(gerador() % 2 == 0, gerador() % limite, gerador() % 10000000, 7));
    }
    EXPECT_LT(peloDouble * 100, comparados) << peloDouble << " of " << comparados;
}

// A column's text of up to four decimals is read as money from its digits, as the double nearest it
// gives it; a fifth decimal that is not a zero leaves it to the double. The edges by hand, then every
// fraction of four digits on integer parts of each size, of both signs.
TEST(DuasCasasExatas, MoedaDosDigitosIgualAoDouble) {
    struct Caso {
        const char* texto;
        std::optional<std::int64_t> contagem;
    };
    const Caso casos[] = {
        {"0", 0},
        {"-0.000", 0},
        {"0.0001", 1},
        {"-0.0001", -1},
        {"12.3", 123000},
        {"1.23000000", 12300},  // zeros after the fourth decimal change nothing
        {"999999.9999", 9999999999},
        {"-999999.9999", -9999999999},
        {"0.00005", std::nullopt},
        {"2.34561", std::nullopt},
        {"1.000000001", std::nullopt},
    };
    for (const Caso& c : casos) {
        const std::optional<Currency> m = MoedaExata(*LerDecimalCurto(c.texto));
        ASSERT_EQ(m.has_value(), c.contagem.has_value()) << c.texto;
        if (!m) continue;
        EXPECT_EQ(m->Count(), *c.contagem) << c.texto;
        EXPECT_EQ(*m, NumeroParaMoeda(Proximo(c.texto))) << c.texto;
    }
    for (const char* inteiro : {"0", "7", "42", "871", "6553", "99999", "999999"})
        for (int fracao = 0; fracao < 10000; ++fracao)
            for (const char* sinal : {"", "-"}) {
                char casas[8];
                std::snprintf(casas, sizeof casas, "%04d", fracao);
                const std::string texto = std::string(sinal) + inteiro + "." + casas;
                const std::optional<Currency> m = MoedaExata(*LerDecimalCurto(texto));
                ASSERT_TRUE(m) << texto;
                ASSERT_EQ(*m, NumeroParaMoeda(Proximo(texto))) << texto;
            }
}

}  // namespace
