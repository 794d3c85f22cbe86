/*
 * Table-driven checks of two text parsers, one turning a typed port into a number, the other
 * turning named SQL parameters into question marks plus a list of names.
 */
#include <gtest/gtest.h>

#include "Parametros.h"
#include "DadosDeConexao.h"

// 3306 is the fallback for text that does not parse whole, and for zero; leading blanks pass, a
// trailing one does not, and -1 is kept.
TEST(Porta, TextoDoCampoViraPorta) {
    const struct {
        const char* texto;
        // Hexadecimal may fill 32 bits, so $FFFFFFFF wraps to -1; decimal 2147483648 already falls
        // back.
        int porta;
    } casos[] = {
        {"3306", 3306},       {"13306", 13306},      {"", 3306},        {"   ", 3306},
        {"0", 3306},          {"  3307", 3307},      {"+3307", 3307},   {"-1", -1},
        {"$C", 12},           {"0x1F", 31},          {"0X1f", 31},      {"$", 3306},
        {"0x", 3306},         {"3307 ", 3306},       {"33a07", 3306},   {"2147483647", 2147483647},
        {"2147483648", 3306}, {"99999999999", 3306}, {"$FFFFFFFF", -1}, {"$100000000", 3306},
        {"abc", 3306},        {"1.5", 3306},         {"+-1", 3306},
    };
    // The quotes make blank or padded inputs visible in a failure.
    for (const auto& c : casos) EXPECT_EQ(PortaDoTexto(c.texto), c.porta) << '"' << c.texto << '"';
}

TEST(Parametros, NomesSoForaDeAspas) {
    const struct {
        const char* texto;
        // Quoted text stays untouched, through doubled or backslashed quotes, and to the end if
        // unterminated.
        const char* sql;
        // One name per question mark, in order, repeats included: :x, :y, :x gives x, y, x.
        std::vector<std::string> nomes;
    } casos[] = {
        {"SELECT 1", "SELECT 1", {}},
        {"WHERE a = :numFabricacao AND b = 1", "WHERE a = ? AND b = 1", {"numFabricacao"}},
        {"WHERE a = :x AND b = :y AND c = :x", "WHERE a = ? AND b = ? AND c = ?", {"x", "y", "x"}},
        {"WHERE a = ':x' AND b = \":y\" AND `:z` = :w", "WHERE a = ':x' AND b = \":y\" AND `:z` = ?", {"w"}},
        {"WHERE a = 'it''s :x' AND b = :y", "WHERE a = 'it''s :x' AND b = ?", {"y"}},
        {"WHERE a = 'a\\' :x' AND b = :y", "WHERE a = 'a\\' :x' AND b = ?", {"y"}},
        {"SELECT '10:30', :p_1", "SELECT '10:30', ?", {"p_1"}},
        {"x = : y", "x = : y", {}},
        {"x = :", "x = :", {}},
        {"WHERE a = ':unterminated", "WHERE a = ':unterminated", {}},
    };
    for (const auto& c : casos) {
        const TextoComParametros r = AnalisarParametros(c.texto);
        EXPECT_EQ(r.sql, c.sql) << c.texto;
        EXPECT_EQ(r.nomes, c.nomes) << c.texto;
    }
}
