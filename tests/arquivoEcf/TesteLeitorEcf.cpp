// The printer's file: lines built field by field from the layout table (not by the writer), read
// back to every field's value at the edges of its size and decimals; every kind of bad input to
// its one message; the writer's lines equal to the layout's; the demo's files against the demo's
// reductions.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <streambuf>

#include "Erro.h"
#include "EscritorEcf.h"
#include "LeitorEcf.h"

namespace {

using namespace std::chrono;

// A text field: spaces on the right up to n bytes, and a cut at n when t is longer, since resize
// works both ways. X("LX", 4) gives "LX" and two spaces, X("ABCDE", 3) gives "ABC". The width is
// in bytes, as the layout counts it.
std::string X(std::string_view t, std::size_t n) {
    std::string s(t);
    s.resize(n, ' ');
    return s;
}
// A number field: zeros on the left up to n digits, so N(7, 6) is "000007". v must not be
// negative, or its sign would land after the zeros, and must fit in n digits: with more, the
// unsigned n - s.size() wraps to a huge count and the string constructor throws.
std::string N(std::int64_t v, int n) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(n) - s.size(), '0') + s;
}

// Twenty characters, the full width of the serial field, so X adds no padding and the messages
// quote it whole.
const std::string kSerie = "DR0911BR000000275349";
// Fields 01 to 05 of every record after E01: type, serial, additional MF, model, user.
std::string Cabeca(const char* tipo, const std::string& serie = kSerie) {
    // 3 + 20 + 1 + 20 + 2 = 46 bytes, so the fields of a record's own start at offset 46, column
    // 47. The offsets written by hand in the tests, such as 122 in an E14 or 265 in an E15, count
    // from the start of the line with these 46 included.
    return tipo + X(serie, 20) + " " + X("MODELO DR", 20) + N(1, 2);
}
// A valid E01 of 166 bytes, the base of the texts below. Its 15 trailing blanks are a field of
// their own, which reads as an empty versaoAto, so they cannot be trimmed without making the line
// too short.
const std::string kE01 = "E01" + X(kSerie, 20) + " " + X("ECF-IF", 7) + X("MARCA DEMO", 20) + X("MODELO DR", 20) +
                         X("01.00.00", 10) + "20160301" + "101500" + "001" + "11222333000181" + "RFD" + "000001" +
                         "000031" + "20170101" + "20170131" + "01.00.00" + X("", 15);
// A reduction of 101 bytes. data fills both the movement date and the issue date, the time is
// 21:51:00, and venda is in cents: the default 12345 is 123,45 and stands at offset 86 as
// "00000000012345". Dropping the final indicator gives the 100-byte form that the reader also
// takes.
std::string E12(int crz, int coo, const std::string& data = "20170113", std::int64_t venda = 12345) {
    return Cabeca("E12") + N(crz, 6) + N(coo, 6) + N(1, 6) + data + data + "215100" + N(venda, 14) + "N";
}
// A coupon of 191 bytes, not cancelled, with a net total of 10,00 and no discount, surcharge or
// buyer. Tests alter it by offset: 122 is the cancellation indicator, 137 to 176 the buyer's name,
// 190 the last byte of the buyer's number. The arguments are CCF then COO, the reverse of E15.
std::string E14(int ccf, int coo, const std::string& data = "20170113") {
    return Cabeca("E14") + N(ccf, 6) + N(coo, 6) + data + N(1000, 14) + N(0, 13) + " " + N(0, 13) + " " + N(1000, 14) +
           "N" + N(0, 13) + " " + X("", 40) + N(0, 14);
}
// An item of 267 bytes. Its last two digits state the decimals, 3 for the quantity and 2 for the
// unit price: "0001000" is 1,000 and N(1000, 8) is 10,00. quantidade is raw text so that a test
// can put letters in it, but it has to keep seven bytes or the fields after it shift. The
// description starts at offset 75, the quantity at 175, the unit price at 185 and the total at
// 209.
std::string E15(int coo, int ccf, int item, const std::string& quantidade = "0001000") {
    return Cabeca("E15") + N(coo, 6) + N(ccf, 6) + N(item, 3) + X("1001", 14) + X("ARROZ", 100) + quantidade + "UN " +
           N(1000, 8) + N(0, 8) + N(0, 8) + N(1000, 14) + X("01T1800", 7) + "N" + N(0, 7) + N(0, 13) + N(0, 13) + "A" +
           "32";
}
// Another document, 90 bytes, with zeros for GNF, GRG, CDC and CRZ and the time 08:00:00.
// denominacao goes in unpadded, so it must have two characters. Taking out the six CRZ digits at
// offset 68 gives the 84-byte form.
std::string E16(int coo, const char* denominacao = "LX", const std::string& data = "20170113") {
    return Cabeca("E16") + N(coo, 6) + N(0, 6) + N(0, 6) + N(0, 4) + N(0, 6) + denominacao + data + "080000";
}

// Ends each line in CR/LF, the last one included; an empty string in the list becomes an empty
// line. Tests of other line ends build their text by themselves.
std::string Arquivo(std::initializer_list<std::string> linhas) {
    std::string s;
    for (const std::string& l : linhas) s += l + "\r\n";
    return s;
}

// Runs the reader record by record until Proximo returns null, and copies each record out. The E01
// is a record like the others and stands at index 0, so the line under test is usually at index 1.
// "t.txt" is the name that the expected messages begin with; bad input leaves as an Erro.
std::vector<RegistroEcf> Ler(const std::string& texto, FiltroEcf filtro = {}) {
    std::istringstream entrada(texto);
    LeitorEcf leitor(entrada, "t.txt", std::move(filtro));
    std::vector<RegistroEcf> r;
    while (const RegistroEcf* registro = leitor.Proximo()) r.push_back(*registro);
    return r;
}

// Turns a read into one string, the message or "(no error)", so that a table can expect success
// and failure in the same column. An exception of another type is not caught and fails the test.
std::string ErroDe(const std::string& texto, FiltroEcf filtro = {}) {
    try {
        Ler(texto, std::move(filtro));
    } catch (const Erro& e) {
        return e.Texto();
    }
    return "(no error)";
}

// A path in a folder of this process's own, gone when it ends: test processes of this and other
// checkouts run at once, each writing its files.
std::filesystem::path Temporario(const std::string& nome) {
    // A static local is built at the first call and destroyed when the process ends normally, so
    // the folder exists before a path in it is handed out and outlives the tests that write there.
    static const struct Pasta {
        std::filesystem::path p =
            std::filesystem::path(testing::TempDir()) / ("leitor-ecf-" + std::to_string(getpid()));
        Pasta() { std::filesystem::create_directories(p); }
        ~Pasta() {
            // With an error_code, remove_all reports a failure instead of throwing; an exception
            // leaving this destructor would terminate the process.
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    } pasta;
    return pasta.p / nome;
}

// Currency counts ten-thousandths, so one cent is 100 counts: Reais(1000) is FromCount(100000), or
// 10,00.
Currency Reais(std::int64_t centavos) { return Currency::FromCount(centavos * 100); }
// A day of January 2017, the month of the texts here. The calendar type does not check the day
// when it is built, so d has to be from 1 to 31.
constexpr DataEcf Dia(int d) { return year(2017) / January / day(static_cast<unsigned>(d)); }

// The E01 as the reader gives it, not a struct filled by hand, so the tests that write lines with
// it also rest on the reader.
RegistroE01 Impressora() { return std::get<RegistroE01>(Ler(Arquivo({kE01}))[0]); }

// One line of each record type and what each field reads as; the writer gives the same line back.
TEST(LeitorEcf, CadaCampoNasBordasDoSeuTamanhoEDeSuasCasas) {
    // tamanhoE15 is the length LinhaEcf is asked for when it writes an item: 267 bytes, or 268
    // when the line carries the own-production field.
    struct Caso {
        std::string linha;
        RegistroEcf esperado;
        int tamanhoE15 = 267;
    };
    // The E01 is checked first because the other records hold no serial or model: LinhaEcf takes
    // them from this record, so a wrong value here would spoil the line comparisons further down.
    RegistroE01 e01 = Impressora();
    EXPECT_EQ(e01.numeroFabricacao, kSerie);
    EXPECT_EQ(e01.tipoEcf, "ECF-IF");
    EXPECT_EQ(e01.modelo, "MODELO DR");
    EXPECT_EQ(e01.dataSb, year(2016) / March / 1);
    // HoraEcf counts seconds from midnight: 101500 is 36900.
    EXPECT_EQ(e01.horaSb, HoraEcf(10 * 3600 + 15 * 60));
    EXPECT_EQ(e01.cnpj, "11222333000181");
    EXPECT_EQ(e01.comandoGeracao, "RFD");
    EXPECT_EQ(e01.crzInicial, 1);
    EXPECT_EQ(e01.crzFinal, 31);
    EXPECT_EQ(e01.dataFinal, Dia(31));
    EXPECT_EQ(e01.versaoBiblioteca, "01.00.00");
    EXPECT_EQ(e01.versaoAto, "");

    // The numeric fields at all nines of their width, with the text fields full: eight digits of
    // price with two decimals are 999999,99. The line states decimals for the quantity and the
    // price alone; the cancelled quantity shares those of the quantity, hence 3 in both.
    RegistroE15 itemMaximo{99,
                           999999,
                           999999,
                           999,
                           "ABCDEFGHIJKLMN",
                           std::string(100, 'D'),
                           {9999999, 3},
                           "KG ",
                           {99999999, 2},
                           Reais(99999999),
                           Reais(99999999),
                           Reais(99999999999999),
                           "F1",
                           'P',
                           {9999999, 3},
                           Reais(9999999999999),
                           Reais(9999999999999),
                           'T',
                           ' '};
    // The line holds "KG" and a space, and the reader drops the padding, so the expected value has
    // none.
    itemMaximo.unidade = "KG";
    RegistroE15 itemComProducao = itemMaximo;
    itemComProducao.producaoPropria = 'P';
    // Decimals "00": the digits are whole units, so the quantity and the price are both exactly 1.
    RegistroE15 semCasas{1,  1,        1,    1,   "1",    "A", {1, 0}, "UN", {1, 0}, {},
                         {}, Reais(1), "I1", 'N', {0, 0}, {},  {},     'A',  ' '};
    // Decimals "99", the largest that one digit can state. The cancelled quantity is zero and
    // still carries nine decimals, {0, 9}, because it follows the quantity.
    RegistroE15 noveCasas{1,  1,    1,   1,      "1", "A", {9999999, 9}, "UN", {99999999, 9}, {}, {},
                          {}, "I1", 'S', {0, 9}, {},  {},  ' ',          ' '};

    // Each line stands beside the record it must read as: zeros, nines and blanks in turn. Blank
    // dates and times read as nullopt and a blank indicator stays a space, neither being an error.
    // The E16 without its CRZ digits reads as CRZ 0.
    const std::vector<Caso> casos = {
        {E12(1, 1, "20170113", 0), RegistroE12{1, 1, 1, 1, Dia(13), Dia(13), HoraEcf(21 * 3600 + 51 * 60), {}, 'N'}},
        {Cabeca("E12") + "999999999999999999" + "99991231" + "99991231" + "235959" + "99999999999999" + "S",
         RegistroE12{1, 999999, 999999, 999999, year(9999) / December / 31, year(9999) / December / 31, HoraEcf(86399),
                     Reais(99999999999999), 'S'}},
        {Cabeca("E12") + "000000000000000000" + "20170113" + X("", 8) + X("", 6) + N(0, 14) + " ",
         RegistroE12{1, 0, 0, 0, Dia(13), std::nullopt, std::nullopt, {}, ' '}},
        {Cabeca("E13") + N(7, 6) + "Can-T  " + N(9999999999999, 13), RegistroE13{1, 7, "Can-T", Reais(9999999999999)}},
        {Cabeca("E13") + N(7, 6) + "01T1800" + N(1, 13), RegistroE13{1, 7, "01T1800", Reais(1)}},
        {Cabeca("E14") + "999999" + "999999" + "20170113" + N(99999999999999, 14) + N(9999999999999, 13) + "P" +
             N(9999999999999, 13) + "V" + N(99999999999999, 14) + "S" + N(9999999999999, 13) + "A" +
             X("JOSE DA SILVA", 40) + "12345678901234",
         RegistroE14{1, 999999, 999999, Dia(13), Reais(99999999999999), Reais(9999999999999), 'P', Reais(9999999999999),
                     'V', Reais(99999999999999), true, Reais(9999999999999), 'A', "JOSE DA SILVA", "12345678901234"}},
        {E14(1, 2),
         RegistroE14{
             1, 1, 2, Dia(13), Reais(1000), {}, ' ', {}, ' ', Reais(1000), false, {}, ' ', "", "00000000000000"}},
        {Cabeca("E15") + "999999999999999" + "ABCDEFGHIJKLMN" + std::string(100, 'D') + "9999999" + "KG " + "99999999" +
             "99999999" + "99999999" + "99999999999999" + X("F1", 7) + "P" + "9999999" + "9999999999999" +
             "9999999999999" + "T" + "32",
         itemMaximo},
        {Cabeca("E15") + "999999999999999" + "ABCDEFGHIJKLMN" + std::string(100, 'D') + "9999999" + "KG " + "99999999" +
             "99999999" + "99999999" + "99999999999999" + X("F1", 7) + "P" + "9999999" + "9999999999999" +
             "9999999999999" + "T" + "P" + "32",
         itemComProducao, 268},
        {Cabeca("E15") + "000001000001001" + X("1", 14) + X("A", 100) + "0000001" + "UN " + "00000001" + N(0, 8) +
             N(0, 8) + N(1, 14) + X("I1", 7) + "N" + N(0, 7) + N(0, 13) + N(0, 13) + "A" + "00",
         semCasas},
        {Cabeca("E15") + "000001000001001" + X("1", 14) + X("A", 100) + "9999999" + "UN " + "99999999" + N(0, 8) +
             N(0, 8) + N(0, 14) + X("I1", 7) + "S" + N(0, 7) + N(0, 13) + N(0, 13) + " " + "99",
         noveCasas},
        {E16(999999, "CN"), RegistroE16{1, 999999, 0, 0, 0, 0, "CN", Dia(13), HoraEcf(8 * 3600)}},
        {Cabeca("E16") + "000010" + "999999" + "999999" + "9999" + "999999" + "RZ" + "20170113" + "235959",
         RegistroE16{1, 10, 999999, 999999, 9999, 999999, "RZ", Dia(13), HoraEcf(86399)}},
        {Cabeca("E16") + "000010" + "000000" + "000000" + "0000" + "RG" + X("", 8) + X("", 6),
         RegistroE16{1, 10, 0, 0, 0, 0, "RG", std::nullopt, std::nullopt}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        // The E01 has to come first, or the reader refuses the line, so the record of the case is
        // the second one.
        const std::vector<RegistroEcf> lidos = Ler(Arquivo({kE01, c.linha}));
        ASSERT_EQ(lidos.size(), 2u);
        // Asserted before std::get below, which would throw on a record of another type instead of
        // reporting the case.
        ASSERT_EQ(lidos[1].index(), c.esperado.index());
        // The expected record selects the type, and its members are compared one at a time so that
        // a failure names the field. A member added to a record needs its own line here, or its
        // value goes unchecked.
        std::visit(
            [&](const auto& esperado) {
                using T = std::decay_t<decltype(esperado)>;
                const T& lido = std::get<T>(lidos[1]);
                if constexpr (std::is_same_v<T, RegistroE12>) {
                    EXPECT_EQ(lido.crz, esperado.crz);
                    EXPECT_EQ(lido.coo, esperado.coo);
                    EXPECT_EQ(lido.cro, esperado.cro);
                    EXPECT_EQ(lido.dataMovimento, esperado.dataMovimento);
                    EXPECT_EQ(lido.dataEmissao, esperado.dataEmissao);
                    EXPECT_EQ(lido.horaEmissao, esperado.horaEmissao);
                    EXPECT_EQ(lido.vendaBruta, esperado.vendaBruta);
                    EXPECT_EQ(lido.incidenciaDescontoIssqn, esperado.incidenciaDescontoIssqn);
                } else if constexpr (std::is_same_v<T, RegistroE13>) {
                    EXPECT_EQ(lido.crz, esperado.crz);
                    EXPECT_EQ(lido.totalizador, esperado.totalizador);
                    EXPECT_EQ(lido.valor, esperado.valor);
                } else if constexpr (std::is_same_v<T, RegistroE14>) {
                    EXPECT_EQ(lido.ccf, esperado.ccf);
                    EXPECT_EQ(lido.coo, esperado.coo);
                    EXPECT_EQ(lido.dataInicio, esperado.dataInicio);
                    EXPECT_EQ(lido.subtotal, esperado.subtotal);
                    EXPECT_EQ(lido.desconto, esperado.desconto);
                    EXPECT_EQ(lido.tipoDesconto, esperado.tipoDesconto);
                    EXPECT_EQ(lido.acrescimo, esperado.acrescimo);
                    EXPECT_EQ(lido.tipoAcrescimo, esperado.tipoAcrescimo);
                    EXPECT_EQ(lido.totalLiquido, esperado.totalLiquido);
                    EXPECT_EQ(lido.cancelado, esperado.cancelado);
                    EXPECT_EQ(lido.acrescimoCancelado, esperado.acrescimoCancelado);
                    EXPECT_EQ(lido.ordemDescontoAcrescimo, esperado.ordemDescontoAcrescimo);
                    EXPECT_EQ(lido.nomeAdquirente, esperado.nomeAdquirente);
                    EXPECT_EQ(lido.cpfCnpjAdquirente, esperado.cpfCnpjAdquirente);
                } else if constexpr (std::is_same_v<T, RegistroE15>) {
                    EXPECT_EQ(lido.coo, esperado.coo);
                    EXPECT_EQ(lido.ccf, esperado.ccf);
                    EXPECT_EQ(lido.numeroItem, esperado.numeroItem);
                    EXPECT_EQ(lido.codigo, esperado.codigo);
                    EXPECT_EQ(lido.descricao, esperado.descricao);
                    // Digits and decimals are compared apart because == on NumeroDecimal goes by
                    // value: 150 with two decimals equals 1500 with three, so a misread number of
                    // decimals could pass unseen.
                    EXPECT_EQ(lido.quantidade.valor, esperado.quantidade.valor);
                    EXPECT_EQ(lido.quantidade.casas, esperado.quantidade.casas);
                    EXPECT_EQ(lido.unidade, esperado.unidade);
                    EXPECT_EQ(lido.valorUnitario.valor, esperado.valorUnitario.valor);
                    EXPECT_EQ(lido.valorUnitario.casas, esperado.valorUnitario.casas);
                    EXPECT_EQ(lido.desconto, esperado.desconto);
                    EXPECT_EQ(lido.acrescimo, esperado.acrescimo);
                    EXPECT_EQ(lido.totalLiquido, esperado.totalLiquido);
                    EXPECT_EQ(lido.totalizador, esperado.totalizador);
                    EXPECT_EQ(lido.cancelamento, esperado.cancelamento);
                    EXPECT_EQ(lido.quantidadeCancelada.valor, esperado.quantidadeCancelada.valor);
                    EXPECT_EQ(lido.quantidadeCancelada.casas, esperado.quantidadeCancelada.casas);
                    EXPECT_EQ(lido.valorCancelado, esperado.valorCancelado);
                    EXPECT_EQ(lido.acrescimoCancelado, esperado.acrescimoCancelado);
                    EXPECT_EQ(lido.arredondamentoOuTruncamento, esperado.arredondamentoOuTruncamento);
                    EXPECT_EQ(lido.producaoPropria, esperado.producaoPropria);
                } else if constexpr (std::is_same_v<T, RegistroE16>) {
                    EXPECT_EQ(lido.coo, esperado.coo);
                    EXPECT_EQ(lido.gnf, esperado.gnf);
                    EXPECT_EQ(lido.grg, esperado.grg);
                    EXPECT_EQ(lido.cdc, esperado.cdc);
                    EXPECT_EQ(lido.crz, esperado.crz);
                    EXPECT_EQ(lido.denominacao, esperado.denominacao);
                    EXPECT_EQ(lido.dataFinal, esperado.dataFinal);
                    EXPECT_EQ(lido.horaFinal, esperado.horaFinal);
                }
            },
            c.esperado);
        // Lines without the optional tail fields (E12 of 100, E16 of 84) are read, not written.
        if (c.linha.size() != 100 && c.linha.size() != 84) {
            // Written from the record that was read, not from the expected one, so the line goes
            // through the reader and the writer and has to come back byte for byte, padding and
            // zeros included.
            EXPECT_EQ(LinhaEcf(e01, lidos[1], c.tamanhoE15), c.linha);
        }
    }
    EXPECT_EQ(LinhaEcf(e01, e01), kE01);
}

TEST(LeitorEcf, ValoresComSuasCasasComoDinheiroExato) {
    // Moeda scales the digits to ten-thousandths. With three decimals 9999999 is 9999,999, or
    // 99999990 counts; with four the digits are the count itself; with none they are multiplied by
    // 10000.
    EXPECT_EQ((NumeroDecimal{9999999, 3}).Moeda(), Currency::FromCount(99999990));
    EXPECT_EQ((NumeroDecimal{99999999, 4}).Moeda(), Currency::FromCount(99999999));
    EXPECT_EQ((NumeroDecimal{99999999, 0}).Moeda(), Currency::FromCount(999999990000));
    // 0,00001 is a tenth of the smallest count, and is refused rather than rounded to zero.
    EXPECT_THROW((NumeroDecimal{1, 5}).Moeda(), Erro);
    // More than four decimals, the digits past the fourth zeros: the same money, exactly.
    EXPECT_EQ((NumeroDecimal{150000, 5}).Moeda(), Currency::FromCount(15000));
    // 0,99990000 loses four zeros and becomes 9999 counts; the 1 at the end of the next value
    // makes the same cut inexact, so it throws.
    EXPECT_EQ((NumeroDecimal{99990000, 8}).Moeda(), Currency::FromCount(9999));
    EXPECT_THROW((NumeroDecimal{99990001, 8}).Moeda(), Erro);
    EXPECT_FALSE((NumeroDecimal{1000, 9}).CabeEmQuatroCasas());
    // Texto keeps the decimals as stated, trailing zeros included, puts a zero before the comma
    // when there is no whole part, and writes no comma when there are no decimals.
    EXPECT_EQ((NumeroDecimal{1000, 9}).Texto(), "0,000001000");
    EXPECT_EQ((NumeroDecimal{150, 2}).Texto(), "1,50");
    EXPECT_EQ((NumeroDecimal{7, 0}).Texto(), "7");
    // Equality is by value across different decimals: 1,50 and 1,500 are the same number.
    EXPECT_EQ((NumeroDecimal{150, 2}), (NumeroDecimal{1500, 3}));
    EXPECT_FALSE((NumeroDecimal{151, 2}) == (NumeroDecimal{1500, 3}));
}

// A stream of `total` bytes made on demand: the E01 line, then copies of one line. It counts what
// the reader pulled from it.
class Gerada : public std::streambuf {
public:
    // Packs whole copies of repetida into a block of at most 64 KiB. Neither string may be empty:
    // the packing loop would not end without repetida, and underflow returns the first byte of
    // inicio. total may cut the last copy short, so a text that has to stop at the end of a line
    // needs the exact sum.
    Gerada(std::string inicio, std::string repetida, std::int64_t total)
        : inicio_(std::move(inicio)), repetida_(std::move(repetida)), restam_(total) {
        bloco_.reserve(1 << 16);
        while (bloco_.size() + repetida_.size() <= (1 << 16)) bloco_ += repetida_;
    }
    // Counted as a piece is handed over, so it runs ahead of what has been parsed, by up to one
    // block or more if the reader buffers as well.
    std::int64_t Entregues() const { return entregues_; }

protected:
    // Called when the current piece is used up. It gives the start once and then the same block
    // over and over, so a stream of 1 GB costs no more memory than one block. restam_ shortens the
    // last piece. setg points into the member strings, which must therefore stay unchanged while
    // the stream is read.
    int_type underflow() override {
        if (restam_ <= 0) return traits_type::eof();
        std::string& fonte = primeiro_ ? inicio_ : bloco_;
        primeiro_ = false;
        const auto n = std::min<std::int64_t>(restam_, static_cast<std::int64_t>(fonte.size()));
        setg(fonte.data(), fonte.data(), fonte.data() + n);
        restam_ -= n;
        entregues_ += n;
        return traits_type::to_int_type(fonte[0]);
    }

private:
    std::string inicio_, repetida_, bloco_;
    // Bytes still to give and bytes given; their sum stays the total passed to the constructor.
    std::int64_t restam_, entregues_ = 0;
    bool primeiro_ = true;
};

// Every kind of bad input stops at its line with one message that names the file, the line and
// the field; unknown record types are counted, not refused.
TEST(LeitorEcf, EntradaRuimDaUmaMensagemComArquivoLinhaECampo) {
    // The bad quantity keeps its seven bytes, so the line passes the length check and the number
    // check is the one that answers.
    std::string quantidadeRuim = E15(2, 1, 1, "0000ABC");
    std::string serieOutra = E14(1, 2);
    // The serial starts at offset 3, after the type, and the new one is padded to the same 20
    // bytes so that no other field moves.
    serieOutra.replace(3, 20, X("BE091310100011207412", 20));
    std::string indicadorRuim = E14(1, 2);
    indicadorRuim[122] = 'X';
    // Control characters inside the line and at its last column, where the scan reads whole words
    // and where it reads the tail byte by byte.
    std::string controleNoMeio = E15(2, 1, 1);
    // Offset 79 is the fifth byte of the description. The message says column 80, as columns count
    // from one.
    controleNoMeio[79] = '\x1F';
    std::string controleNoFim = E14(1, 2);
    controleNoFim[190] = '\x7F';
    // A field of fourteen digits with a letter among its first eight, read a word at a time, and one
    // among its last six.
    std::string letraNoInicio = E15(2, 1, 1);
    // The net total starts at offset 209, so 213 is its fifth digit and the field reads
    // "0000X000001000".
    letraNoInicio[213] = 'X';
    std::string letraNoFim = E12(1, 10);
    // The gross sale starts at offset 86, so 98 is the thirteenth of its fourteen digits and the
    // field reads "000000000123Y5".
    letraNoFim[98] = 'Y';
    // A filter is given in two rows: one asks for another printer's serial, which is refused at
    // the E01, and one asks for days, which needs the COO of the reductions. The text with NUL
    // bytes is built with its length, 10, because a C string would end at the first of them.
    const struct {
        std::string texto;
        std::string mensagem;
        FiltroEcf filtro = {};
    } casos[] = {
        {"", "t.txt: o arquivo está vazio"},
        {"\r\n\r\n", "t.txt: o arquivo só tem linhas vazias"},
        {Arquivo({kE01, E12(1, 10).substr(0, 99)}),
         "t.txt, linha 2, registro E12: a linha tem 99 bytes, e o registro tem 101 ou 100"},
        {Arquivo({kE01, E14(1, 2) + " "}), "t.txt, linha 2, registro E14: a linha tem 192 bytes, e o registro tem 191"},
        {Arquivo({kE01, E12(1, 10), E14(1, 2), quantidadeRuim}),
         "t.txt, linha 4, registro E15, campo quantidade: '0000ABC' não é número"},
        {Arquivo({kE01, E12(1, 10), E14(1, 2), letraNoInicio}),
         "t.txt, linha 4, registro E15, campo valor total líquido: '0000X000001000' não é número"},
        {Arquivo({kE01, letraNoFim}),
         "t.txt, linha 2, registro E12, campo venda bruta diária: '000000000123Y5' não é número"},
        {Arquivo({kE01, E12(1, 10, "20170230")}),
         "t.txt, linha 2, registro E12, campo data do movimento: '20170230' não é uma data (AAAAMMDD)"},
        {Arquivo({kE01, E12(1, 10, "2017011 ")}),
         "t.txt, linha 2, registro E12, campo data do movimento: '2017011 ' não é uma data (AAAAMMDD)"},
        {Arquivo({kE01, E12(1, 10)}),
         "t.txt, linha 1, registro E01, campo número de fabricação: o arquivo é da impressora 'DR0911BR000000275349', "
         "e não da 'BE091310100011207412' pedida",
         FiltroEcf{"BE091310100011207412", {}, {}}},
        {Arquivo({kE01, serieOutra}),
         "t.txt, linha 2, registro E14, campo número de fabricação: 'BE091310100011207412' não é a impressora do "
         "registro E01, 'DR0911BR000000275349'"},
        {Arquivo({E12(1, 10), kE01}), "t.txt, linha 1: registro E12 antes do registro E01"},
        {Arquivo({"E02" + std::string(50, ' '), kE01}), "t.txt, linha 1: registro E02 antes do registro E01"},
        {Arquivo({kE01, kE01}), "t.txt, linha 2: registro E01 repetido: o arquivo tem um só"},
        {Arquivo({kE01, E14(1, 2), E12(1, 10)}),
         "t.txt, linha 3: registro E12 depois de registros de tipo posterior: o arquivo não está na ordem"},
        {Arquivo({kE01, E12(2, 10), E12(1, 20)}),
         "t.txt, linha 3, registro E12, campo CRZ: a CRZ 1 vem depois da CRZ 2: as reduções não estão em ordem"},
        {Arquivo({kE01, indicadorRuim}),
         "t.txt, linha 2, registro E14, campo indicador de cancelamento: 'X' não é um de: S, N"},
        {Arquivo({kE01, "", E12(1, 10)}), "t.txt, linha 2: linha vazia"},
        {Arquivo({kE01, "x1"}), "t.txt, linha 2: a linha não tem tipo de registro"},
        {Arquivo({kE01, "PK\x03\x04"}),
         "t.txt, linha 2: o byte 0x03 na coluna 3 não é texto: não é o arquivo de texto da impressora"},
        {std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "t.txt, linha 1: o byte 0x7F na coluna 1 não é texto: não é o arquivo de texto da impressora"},
        {Arquivo({kE01, E12(1, 10), E14(1, 2), controleNoMeio}),
         "t.txt, linha 4, registro E15, campo descrição: o byte 0x1F na coluna 80 não é texto: não é o arquivo de texto da impressora"},
        {Arquivo({kE01, controleNoFim}),
         "t.txt, linha 2, registro E14, campo CPF/CNPJ do adquirente: o byte 0x7F na coluna 191 não é texto: não é o arquivo de texto da impressora"},
        {std::string(5000, 'E'), "t.txt, linha 1: a linha passa de 1024 bytes: não é o arquivo de texto da impressora"},
        {Arquivo({kE01, "abc"}), "t.txt, linha 2: 'abc' não é um tipo de registro do arquivo da impressora"},
        {Arquivo({kE01, E12(1, 0), E14(1, 2)}),
         "t.txt, linha 2, registro E12, campo COO: a redução de CRZ 1 não traz o seu COO, e sem ele os documentos não se ligam às reduções",
         FiltroEcf{"", Dia(1), Dia(31)}},
    };
    // The trace shows the first 80 bytes at most, since one of the texts is a line of 5000.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.substr(0, 80));
        EXPECT_EQ(ErroDe(c.texto, c.filtro), c.mensagem);
    }
    // Bytes next to the control ones, and those of accented letters in UTF-8 or Latin-1, are text.
    std::string vizinhos = E15(2, 1, 1);
    // Twelve bytes take the place of twelve, so the item keeps its 267 and nothing but the bytes
    // themselves is under test.
    vizinhos.replace(75, 12, " ~\x80\x9F\xA0\xFF\xC3\x87\xE7\x7E! ");
    EXPECT_EQ(ErroDe(Arquivo({kE01, E12(1, 10), E14(1, 2), vizinhos})), "(no error)");

    // Unknown record types, anywhere after the E01, are skipped and counted.
    std::istringstream entrada(Arquivo({kE01, "E02" + std::string(40, ' '), E12(1, 10), "E21" + std::string(103, '0'),
                                        "EAD" + std::string(256, 'F'), "EAD" + std::string(256, 'F')}));
    LeitorEcf leitor(entrada, "t.txt");
    int registros = 0;
    while (leitor.Proximo()) ++registros;
    // The E01 and the E12. Proximo passes over the unknown types without returning them; Ignorados
    // tells how many there were of each, here once the reading is done.
    EXPECT_EQ(registros, 2);
    EXPECT_EQ(leitor.Ignorados(), (std::map<std::string, std::int64_t>{{"E02", 1}, {"E21", 1}, {"EAD", 2}}));
}

// A binary file of 1 GB stops at its first line after a few kilobytes; a valid file of tens of
// megabytes is read with the memory of one buffer, whatever its size.
TEST(LeitorEcf, ArquivoGrandeNaoEntraNaMemoria) {
    {
        // The line has a control byte and no record type, so the first call has to fail. The limit
        // of 1 MiB is a thousandth of what the stream could give, with room for the reader's own
        // buffer.
        Gerada binario("\x89PNG\r\n", std::string(4096, '\xAB'), std::int64_t{1} << 30);
        std::istream entrada(&binario);
        LeitorEcf leitor(entrada, "grande.bin");
        EXPECT_THROW(leitor.Proximo(), Erro);
        EXPECT_LT(binario.Entregues(), 1 << 20);
    }
    {
        // After a good E01 comes 1 GB with no line end in it. The reader has to give up once the
        // line passes 1024 bytes instead of collecting it while it looks for an end.
        Gerada semFim(kE01 + "\r\n", std::string(4096, 'E'), std::int64_t{1} << 30);
        std::istream entrada(&semFim);
        LeitorEcf leitor(entrada, "grande.txt");
        ASSERT_NE(leitor.Proximo(), nullptr);
        try {
            leitor.Proximo();
            // Reached when the call above did not throw, so that a silent success fails the test.
            ADD_FAILURE() << "no error";
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(),
                      "grande.txt, linha 2: a linha passa de 1024 bytes: não é o arquivo de texto da impressora");
        }
        EXPECT_LT(semFim.Entregues(), 1 << 20);
    }
    const std::string item = E15(2, 1, 1) + "\r\n";
    // At 269 bytes for each item with its CR/LF, 200000 of them make about 54 MB.
    const std::int64_t linhas = 200000;
    const std::string cabeca = Arquivo({kE01, E12(1, 10), E14(1, 2)});
    // The total is the exact sum of the header and the items, so the stream stops at the end of an
    // item; a cut in its middle would be an error of length.
    Gerada valido(cabeca, item,
                  static_cast<std::int64_t>(cabeca.size()) + linhas * static_cast<std::int64_t>(item.size()));
    std::istream entrada(&valido);
    LeitorEcf leitor(entrada, "valido.txt");
    // Bytes in use on the heap, taken after the reader is built so that what its constructor
    // allocates is not counted as growth. maior keeps the largest reading taken after a record, so
    // memory used for a while and then freed between records counts as well.
    const auto antes = mallinfo2().uordblks;
    std::size_t maior = 0;
    std::int64_t itens = 0;
    while (const RegistroEcf* r = leitor.Proximo()) {
        itens += std::holds_alternative<RegistroE15>(*r);
        maior = std::max(maior, mallinfo2().uordblks);
    }
    EXPECT_EQ(itens, linhas);
    // 64 KiB is far below the 54 MB read, so keeping the lines or the records would break it at
    // once.
    EXPECT_LT(maior - antes, std::size_t{64} << 10) << "the reader's heap grew with the file";
}

TEST(LeitorEcf, FiltroPorDiaSegueAReducaoDeCadaDocumento) {
    // Reductions of 12/01 (COO up to 10) and 13/01 (up to 20); coupons and items of both, a reading
    // of each, and after the last reduction a coupon of 14/01 and one of 13/01 still without one.
    const std::string texto =
        Arquivo({kE01, E12(1, 10, "20170112"), E12(2, 20, "20170113"), Cabeca("E13") + N(1, 6) + X("DT", 7) + N(5, 13),
                 Cabeca("E13") + N(2, 6) + X("DT", 7) + N(7, 13), E14(1, 5, "20170112"), E14(2, 15, "20170113"),
                 E14(3, 21, "20170113"), E14(4, 22, "20170114"), E15(5, 1, 1), E15(15, 2, 1), E15(15, 2, 2),
                 E15(21, 3, 1), E15(22, 4, 1), E16(4), E16(12), E16(25, "LX", "20170114")});
    const auto coos = [&](FiltroEcf f) {
        std::vector<std::string> r;
        for (const RegistroEcf& x : Ler(texto, f))
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, RegistroE12>) r.push_back("Z" + std::to_string(v.crz));
                    else if constexpr (std::is_same_v<T, RegistroE13>) r.push_back("T" + std::to_string(v.crz));
                    else if constexpr (std::is_same_v<T, RegistroE14>) r.push_back("C" + std::to_string(v.coo));
                    else if constexpr (std::is_same_v<T, RegistroE15>) r.push_back("I" + std::to_string(v.coo));
                    else if constexpr (std::is_same_v<T, RegistroE16>) r.push_back("D" + std::to_string(v.coo));
                },
                x);
        return r;
    };
    // C15 lies between the reductions of COO 10 and 20, so it belongs to the one of 13/01. C21
    // comes after the last reduction and is judged by its own date, also 13/01. An item line has
    // no date, so I21 follows its coupon.
    EXPECT_EQ(coos({"", Dia(13), Dia(13)}),
              (std::vector<std::string>{"Z2", "T2", "C15", "C21", "I15", "I15", "I21", "D12"}));
    EXPECT_EQ(coos({kSerie, Dia(12), Dia(12)}), (std::vector<std::string>{"Z1", "T1", "C5", "I5", "D4"}));
    // Without a last day the filter stays open at the end. No reduction is from 14/01 or later, so
    // what remains is what comes after COO 20 and bears that date.
    EXPECT_EQ(coos({"", Dia(14), std::nullopt}), (std::vector<std::string>{"C22", "I22", "D25"}));
    EXPECT_EQ(coos({}).size(), 16u);

    // The same text read grouped: each day holds its reduction, totalizers and documents, and what
    // comes after the last reduction goes to semReducao.
    std::istringstream entrada(texto);
    const ArquivoEcf a = LerArquivoEcf(entrada, "t.txt");
    ASSERT_EQ(a.dias.size(), 2u);
    EXPECT_EQ(a.dias[0].cooReducaoAnterior, std::nullopt);
    EXPECT_EQ(a.dias[1].reducao.crz, 2);
    EXPECT_EQ(a.dias[1].cooReducaoAnterior, 10);
    std::istringstream soDia13(texto);
    // The reduction of 12/01 is filtered out of the days, yet its COO, 10, is still given as the
    // previous one: the first day in the result can have a predecessor that is not in it.
    EXPECT_EQ(LerArquivoEcf(soDia13, "t.txt", {"", Dia(13), Dia(13)}).dias.at(0).cooReducaoAnterior, 10);
    ASSERT_EQ(a.dias[1].totalizadores.size(), 1u);
    EXPECT_EQ(a.dias[1].totalizadores[0].valor, Reais(7));
    ASSERT_EQ(a.dias[1].documentos.cupons.size(), 1u);
    EXPECT_EQ(a.dias[1].documentos.cupons[0].itens.size(), 2u);
    EXPECT_EQ(a.dias[1].documentos.outros.size(), 1u);
    // Coupons 21 and 22 and document 25 are past COO 20, the last reduction's, so they belong to
    // no day.
    ASSERT_EQ(a.semReducao.cupons.size(), 2u);
    EXPECT_EQ(a.semReducao.cupons[1].itens.size(), 1u);
    EXPECT_EQ(a.semReducao.outros.size(), 1u);
}

// Each item goes to its coupon in the file's order, whichever order the items come in: runs of one
// coupon's items split by another's, items whose COO has no coupon before and after a coupon's.
TEST(LeitorEcf, AgrupadoGuardaCadaItemComSeuCupomNaOrdemDoArquivo) {
    // The items of coupon 5 are split by one of coupon 6. COO 7 has no coupon but falls under the
    // reduction of COO 20, so its items stay in that day; COO 25 is past the reduction, so its
    // item goes to semReducao.
    const std::string texto =
        Arquivo({kE01, E12(1, 20, "20170113"), E14(1, 5), E14(2, 6), E15(5, 1, 1), E15(5, 1, 2), E15(6, 2, 1),
                 E15(5, 1, 3), E15(7, 0, 1), E15(6, 2, 2), E15(7, 0, 2), E15(7, 0, 3), E15(25, 0, 1)});
    std::istringstream entrada(texto);
    const ArquivoEcf a = LerArquivoEcf(entrada, "t.txt");
    // Reduces items to pairs of COO and item number, enough to show both the group an item went to
    // and its order there.
    const auto itens = [](const std::vector<RegistroE15>& v) {
        std::vector<std::pair<int, int>> r;
        for (const RegistroE15& i : v) r.emplace_back(i.coo, i.numeroItem);
        return r;
    };
    using Itens = std::vector<std::pair<int, int>>;
    ASSERT_EQ(a.dias.size(), 1u);
    const DocumentosEcf& d = a.dias[0].documentos;
    ASSERT_EQ(d.cupons.size(), 2u);
    const struct {
        Itens lidos, esperados;
    } casos[] = {
        {itens(d.cupons[0].itens), Itens{{5, 1}, {5, 2}, {5, 3}}},
        {itens(d.cupons[1].itens), Itens{{6, 1}, {6, 2}}},
        {itens(d.itensSemCupom), Itens{{7, 1}, {7, 2}, {7, 3}}},
        {itens(a.semReducao.itensSemCupom), Itens{{25, 1}}},
    };
    for (const auto& c : casos) EXPECT_EQ(c.lidos, c.esperados);
}

// A grouped read as text: every record as the writer writes its line, in the place it was grouped
// in, and what the read counted.
std::string Agrupado(const ArquivoEcf& a) {
    std::string t;
    const auto linha = [&](const RegistroEcf& r) {
        const auto* item = std::get_if<RegistroE15>(&r);
        // The length follows the own-production field, 268 bytes when it is set and 267 when it is
        // blank, so the text also shows whether that field was read.
        t += LinhaEcf(a.identificacao, r, item && item->producaoPropria != ' ' ? 268 : 267) + "\n";
    };
    // The headings mark where each group starts. A record put in the wrong group changes the text
    // even when the set of records is the same.
    const auto documentos = [&](const DocumentosEcf& d) {
        for (const CupomEcf& c : d.cupons) {
            linha(c.cupom);
            for (const RegistroE15& i : c.itens) linha(i);
        }
        t += "outros\n";
        for (const RegistroE16& o : d.outros) linha(o);
        t += "sem cupom\n";
        for (const RegistroE15& i : d.itensSemCupom) linha(i);
    };
    linha(a.identificacao);
    for (const DiaEcf& d : a.dias) {
        // A dash stands for a day with no earlier reduction, which keeps it apart from one with
        // COO 0.
        t += "dia depois do COO " + (d.cooReducaoAnterior ? std::to_string(*d.cooReducaoAnterior) : "-") + "\n";
        linha(d.reducao);
        for (const RegistroE13& e : d.totalizadores) linha(e);
        documentos(d.documentos);
    }
    t += "sem redução\n";
    documentos(a.semReducao);
    for (const auto& [tipo, n] : a.ignorados) t += tipo + " " + std::to_string(n) + "\n";
    // The number of lines closes the text. The number of parts is left out on purpose: it differs
    // between the ways of reading that this text is used to compare.
    return t + std::to_string(a.linhas) + " linhas\n";
}

// Read in parts, one thread each, a file gives what it gives read from start to end: the same
// records in the same places and counts, or the same first error, wherever the parts start (at
// each line's start, the bytes around it and its middle, one part and two). A valid file's part
// is joined wherever it starts after the first item that passes the filter; anything out of
// place at or after a part's start is read again from start to end, and raised in its words.
TEST(LeitorEcf, EmPartesComoDoInicioAoFim) {
    const std::string e13 = Cabeca("E13") + N(2, 6) + X("DT", 7) + N(7, 13);
    const std::string e21 = "E21" + std::string(103, '0');
    std::string item268 = E15(15, 2, 3);
    // Makes the 268-byte form by inserting the own-production field before the two decimals
    // digits, so that one file mixes both item lengths.
    item268.insert(265, "P");
    // Two reductions; coupons of both and after the last, of two days; one coupon's items split by
    // another's, items without a coupon before and after the last reduction, skipped types between.
    const std::vector<std::string> mes = {kE01,
                                          E12(1, 10, "20170112"),
                                          E12(2, 20, "20170113"),
                                          e13,
                                          E14(1, 5, "20170112"),
                                          E14(2, 15),
                                          E14(3, 21),
                                          E14(4, 22, "20170114"),
                                          E15(5, 1, 1),
                                          E15(5, 1, 2),
                                          E15(15, 2, 1),
                                          E15(5, 1, 3),
                                          e21,
                                          E15(7, 0, 1),
                                          E15(15, 2, 2),
                                          item268,
                                          E15(21, 3, 1),
                                          E15(22, 4, 1),
                                          E15(22, 4, 2),
                                          E15(25, 0, 1),
                                          E16(4),
                                          E16(12),
                                          "EAD" + std::string(40, 'F'),
                                          E16(25, "LX", "20170114")};
    // Inserts a line before the one at that index of mes, counted from zero: 5 is among the
    // coupons, 14 to 17 among the items, and mes.size() puts it at the end.
    const auto com = [&](std::size_t posicao, const std::string& linha) {
        std::vector<std::string> l = mes;
        l.insert(l.begin() + static_cast<std::ptrdiff_t>(posicao), linha);
        return l;
    };
    std::string controle = E15(15, 2, 9);
    // Offset 100 is inside the description, where the line keeps its length and the byte itself is
    // the error.
    controle[100] = '\x01';
    const auto texto = [](const std::vector<std::string>& linhas) {
        std::string t;
        for (const std::string& l : linhas) t += l + "\r\n";
        return t;
    };
    // valido marks the texts that read whole. For these the number of parts is checked too; for
    // the others the message has to be the same, whichever part meets the error.
    const struct {
        const char* caso;
        std::string texto;
        bool valido;
    } casos[] = {
        {"a month", texto(mes), true},
        {"empty lines at the end", texto(mes) + "\r\n\n\r\n", true},
        {"no line end at the end", texto(mes).substr(0, texto(mes).size() - 2), true},
        {"a coupon's bad date, before any part starts", texto(com(5, E14(9, 9, "20171332"))), false},
        {"an item's bad quantity", texto(com(14, E15(15, 2, 9, "00A1000"))), false},
        {"an empty line among the items", texto(com(14, "")), false},
        {"an empty line before the last line", texto(com(mes.size() - 1, "")), false},
        {"a coupon after items", texto(com(16, E14(5, 23))), false},
        {"a totalizer after items", texto(com(16, e13)), false},
        {"an item after another document", texto(com(mes.size(), E15(25, 0, 2))), false},
        {"a second E01", texto(com(17, kE01)), false},
        {"a control character", texto(com(15, controle)), false},
        {"a line longer than any record", texto(com(15, std::string(2000, 'E'))), false},
    };
    const std::filesystem::path caminho = Temporario("partes.txt");
    for (const auto& c : casos)
        for (const FiltroEcf& filtro : {FiltroEcf{}, FiltroEcf{"", Dia(13), Dia(13)}}) {
            SCOPED_TRACE(std::string(c.caso) + (filtro.de ? ", 13/01 only" : ""));
            std::ofstream(caminho, std::ios::binary) << c.texto;
            // Gives the text of the grouped read, or the message with 0 parts when it fails, so
            // that success and failure are compared in the same way.
            const auto lido = [&](auto ler) -> std::pair<std::string, int> {
                try {
                    const ArquivoEcf a = ler();
                    return {Agrupado(a), a.partes};
                } catch (const Erro& e) {
                    return {e.Texto(), 0};
                }
            };
            std::istringstream entrada(c.texto);
            // The reference, read from start to end as a stream. It is given the name of the file
            // written above because the messages start with the file's name.
            const std::string esperado = lido([&] { return LerArquivoEcf(entrada, "partes.txt", filtro); }).first;
            // Where the first item that passes the filter ends: a part may start from there on.
            const std::size_t primeiro = c.texto.find("\n", c.texto.find(filtro.de ? E15(15, 2, 1) : E15(5, 1, 1))) + 1;
            // The byte where each line starts; the cuts below are placed around these.
            std::vector<std::int64_t> inicios;
            for (std::size_t i = 0; i < c.texto.size(); i = c.texto.find('\n', i) + 1) {
                inicios.push_back(static_cast<std::int64_t>(i));
                // A last line without an end makes find return npos, and npos + 1 is 0: without
                // this break the loop would start over and never finish.
                if (c.texto.find('\n', i) == std::string::npos) break;
            }
            for (std::size_t k = 0; k < inicios.size(); ++k) {
                const std::int64_t inicio = inicios[k];
                const std::int64_t fim =
                    k + 1 < inicios.size() ? inicios[k + 1] : static_cast<std::int64_t>(c.texto.size());
                // The byte before a line's start, the start, the byte after it and the middle of
                // the line. For the first line the first of these is -1, which also has to read
                // like the whole file.
                for (const std::int64_t corte : {inicio - 1, inicio, inicio + 1, (inicio + fim) / 2}) {
                    SCOPED_TRACE("part from byte " + std::to_string(corte));
                    const auto [lidoEmPartes, partes] = lido([&] { return LerArquivoEcf(caminho, filtro, {corte}); });
                    ASSERT_EQ(lidoEmPartes, esperado);
                    if (c.valido && corte == inicio) {
                        // A cut strictly past the end of the first item that passes the filter
                        // makes a second part; one at or before that point leaves the file as a
                        // single part. Other cuts are checked for the result alone.
                        EXPECT_EQ(partes, corte > static_cast<std::int64_t>(primeiro) ? 2 : 1);
                    }
                }
                // Pairs in rising order, each cut at a line's start, so that the middle part can
                // be as short as one line.
                for (std::size_t j = k + 1; j < inicios.size(); ++j) {
                    SCOPED_TRACE("parts from bytes " + std::to_string(inicio) + " and " + std::to_string(inicios[j]));
                    const auto [lidoEmPartes, partes] = lido([&] {
                        return LerArquivoEcf(caminho, filtro, {inicio, inicios[j]});
                    });
                    ASSERT_EQ(lidoEmPartes, esperado);
                    // inicio is the smaller of the two, so when it is past that first item both
                    // cuts count and the file is read in three parts.
                    if (c.valido && inicio > static_cast<std::int64_t>(primeiro)) {
                        EXPECT_EQ(partes, 3);
                    }
                }
            }
        }
    std::filesystem::remove(caminho);
}

// A file of a few megabytes in parts: each reader goes on past its buffer's refills to the exact
// byte where the next part starts, whether the parts are given or chosen by the cores.
TEST(LeitorEcf, ArquivoGrandeEmPartesComoDoInicioAoFim) {
    std::string texto = Arquivo({kE01, E12(1, 5000, "20170112"), E12(2, 10000, "20170113")});
    // 2500 coupons, COO 1, 5, 9 and on to 9997. The date changes at COO 5000, that of the first
    // reduction, so date and reduction agree for each coupon.
    for (int coo = 1; coo < 10000; coo += 4) texto += E14(coo, coo, coo < 5000 ? "20170112" : "20170113") + "\r\n";
    // Four items for each coupon, 10000 in all: about 2.7 MB, ten times the 256 KiB used as the
    // step between cuts.
    for (int coo = 1; coo < 10000; coo += 4)
        for (int item = 1; item <= 4; ++item) texto += E15(coo, coo, item) + "\r\n";
    for (int coo = 3; coo < 10000; coo += 40) texto += E16(coo) + "\r\n";
    const std::filesystem::path caminho = Temporario("grande.txt");
    std::ofstream(caminho, std::ios::binary) << texto;
    // Takes the first of the two days, so about half of the coupons and items are read and
    // dropped, in more than one of the parts.
    const FiltroEcf filtro{"", Dia(12), Dia(12)};
    std::istringstream entrada(texto);
    const std::string esperado = Agrupado(LerArquivoEcf(entrada, "grande.txt", filtro));
    // From the reader's buffer after the first item on.
    const auto itens = static_cast<std::int64_t>(texto.find("E15")), buffer = std::int64_t{1} << 18;
    // Four cuts make five parts. The steps are not multiples of the 269 bytes of an item line, and
    // the added 1 and 7 shift them further, so that the cuts do not depend on where lines start.
    // The last one, 300 bytes from the end, falls among the 92-byte E16 lines.
    const ArquivoEcf emPartes = LerArquivoEcf(caminho, filtro,
                                              {itens + buffer, itens + 2 * buffer + 1, itens + 5 * buffer + 7,
                                               static_cast<std::int64_t>(texto.size()) - 300});
    EXPECT_EQ(emPartes.partes, 5);
    EXPECT_EQ(Agrupado(emPartes), esperado);
    // Without cuts the reader chooses the parts by itself. Their number may vary with the machine,
    // so only the result is compared.
    EXPECT_EQ(Agrupado(LerArquivoEcf(caminho, filtro)), esperado);
    std::filesystem::remove(caminho);
}

// Files written by others from the public layout: lines ended by LF alone, a mix of ends, and a
// last line without its end read as if each ended in CR/LF, from a stream, from a path and in parts.
TEST(LeitorEcf, FinsDeLinhaSoLfOuNenhumNoFimLeComoCrLf) {
    const std::vector<std::string> linhas = {kE01,       E12(1, 10, "20170112"), E12(2, 20),    E14(1, 5, "20170112"),
                                             E14(2, 15), E15(5, 1, 1),           E15(15, 2, 1), E15(15, 2, 2),
                                             E16(12)};
    // Uses the given line ends in turn, i % fins.size(), and ultimo after the last line, which may
    // be empty.
    const auto comFins = [&](const std::vector<std::string>& fins, const std::string& ultimo) {
        std::string t;
        for (std::size_t i = 0; i < linhas.size(); ++i)
            t += linhas[i] + (i + 1 < linhas.size() ? fins[i % fins.size()] : ultimo);
        return t;
    };
    // The reference is the CR/LF text. Its line count is part of what Agrupado gives, so a last
    // line without an end has to be counted as well.
    std::istringstream crlf(comFins({"\r\n"}, "\r\n"));
    const std::string esperado = Agrupado(LerArquivoEcf(crlf, "t.txt"));
    const struct {
        const char* caso;
        std::string texto;
    } casos[] = {
        {"LF alone", comFins({"\n"}, "\n")},
        {"CR/LF and LF mixed", comFins({"\r\n", "\n", "\n", "\r\n"}, "\n")},
        {"CR/LF, the last line without an end", comFins({"\r\n"}, "")},
        {"LF, the last line without an end", comFins({"\n"}, "")},
        {"CR/LF, the last line ended by CR alone", comFins({"\r\n"}, "\r")},
    };
    const std::filesystem::path caminho = Temporario("fins.txt");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::istringstream entrada(c.texto);
        EXPECT_EQ(Agrupado(LerArquivoEcf(entrada, "t.txt")), esperado);
        std::ofstream(caminho, std::ios::binary) << c.texto;
        EXPECT_EQ(Agrupado(LerArquivoEcf(caminho)), esperado);
        const auto itens = static_cast<std::int64_t>(c.texto.find("E15"));
        // An item line takes 268 or 269 bytes with its end, so 300 bytes past the start of the
        // first item is inside the second: a cut in mid-line, after an item has been read.
        EXPECT_EQ(Agrupado(LerArquivoEcf(caminho, {}, {itens + 300})), esperado);
    }
    std::filesystem::remove(caminho);
}

// A text editor's mark of the encoding at the file's start is refused by its name; the same bytes
// inside a description are text like any others. A line's length is counted in bytes, and said so:
// a letter of two bytes in UTF-8 makes a record one longer than its layout, one of Latin-1 does not.
TEST(LeitorEcf, MarcaDeCodificacaoRecusadaETamanhoEmBytes) {
    const std::string arquivo = Arquivo({kE01, E12(1, 10), E14(1, 2)});
    std::string utf16;
    // Follows each byte with a zero byte, which is ASCII text in UTF-16 little-endian.
    for (char ch : arquivo) utf16 += std::string{ch, '\0'};
    std::string nomeUtf8 = E14(1, 2), nomeLatin1 = E14(1, 2), nomeUtf8NoTamanho = E14(1, 2), marcaNoMeio = E14(1, 2);
    // Five bytes in place of four make the record 192 bytes, one too many. The Latin-1 name below
    // swaps four for four, and the third swaps five for five; both keep 191 and are read.
    nomeUtf8.replace(137, 4, "JOS\xC3\x89");
    nomeLatin1.replace(137, 4, "JOS\xC9");
    nomeUtf8NoTamanho.replace(137, 5, "JOS\xC3\x89");
    marcaNoMeio.replace(137, 3, "\xEF\xBB\xBF");
    const char* const kUtf8 =
        "t.txt, linha 1: o arquivo começa com a marca de UTF-8 (BOM, bytes EF BB BF), que o arquivo da "
        "impressora não tem: use o arquivo como a impressora o gerou, ou salve-o sem BOM";
    const char* const kUtf16 =
        "t.txt, linha 1: o arquivo começa com a marca de UTF-16 (BOM), e o arquivo da impressora é "
        "texto ASCII: use o arquivo como a impressora o gerou";
    const struct {
        const char* caso;
        std::string texto;
        std::string mensagem;
    } casos[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + arquivo, kUtf8},
        {"UTF-8 mark alone on its line", "\xEF\xBB\xBF\r\n" + arquivo, kUtf8},
        {"UTF-16 little-endian mark", "\xFF\xFE" + utf16, kUtf16},
        {"UTF-16 big-endian mark", "\xFE\xFF" + utf16.substr(0, utf16.size() - 1), kUtf16},
        {"the mark's bytes in a name", Arquivo({kE01, E12(1, 10), marcaNoMeio}), "(no error)"},
        {"a UTF-8 letter of two bytes", Arquivo({kE01, E12(1, 10), nomeUtf8}),
         "t.txt, linha 3, registro E14: a linha tem 192 bytes, e o registro tem 191 (uma letra acentuada em UTF-8 ocupa "
         "dois bytes)"},
        {"a UTF-8 letter in place of two", Arquivo({kE01, E12(1, 10), nomeUtf8NoTamanho}), "(no error)"},
        {"a Latin-1 letter", Arquivo({kE01, E12(1, 10), nomeLatin1}), "(no error)"},
    };
    const std::filesystem::path caminho = Temporario("t.txt");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(ErroDe(c.texto), c.mensagem);
        std::ofstream(caminho, std::ios::binary) << c.texto;
        // The same bytes through a path must give the same message. If nothing is thrown, the row
        // has to be one that expects "(no error)"; the file is called t.txt so that the messages
        // match.
        try {
            LerArquivoEcf(caminho);
            EXPECT_EQ("(no error)", c.mensagem);
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(), c.mensagem);
        }
    }
    std::filesystem::remove(caminho);
    // The name keeps its byte as it was in the file: it is not converted to UTF-8.
    EXPECT_EQ(std::get<RegistroE14>(Ler(Arquivo({kE01, nomeLatin1}))[1]).nomeAdquirente, "JOS\xC9");
}

// A byte that is not text, in any column of any record read, names the record and the field that
// holds it; in a record not read, the record; where the line has not its record's length, the record.
TEST(LeitorEcf, ByteDeControleNomeiaORegistroEOCampo) {
    // The E12, E15 and E16 come in two lengths each, and the column of a field can depend on the
    // length, so both forms go through the loop.
    std::string e12de100 = E12(1, 10), e15de268 = E15(2, 1, 1), e16de84 = E16(4);
    e12de100.pop_back();
    e15de268.insert(265, "P");
    e16de84.erase(68, 6);
    ASSERT_EQ(e16de84.size(), 84u);
    const std::vector<std::string> linhas = {
        kE01,     E12(1, 10), e12de100, Cabeca("E13") + N(1, 6) + X("DT", 7) + N(5, 13), E14(1, 2), E15(2, 1, 1),
        e15de268, E16(4),     e16de84};
    const std::regex nomeado(
        R"(t\.txt, linha (\d), registro (E\d\d), campo ([^:]+): o byte 0x00 na coluna (\d+) não é texto: não é o arquivo de texto da impressora)");
    std::map<std::string, std::set<std::string>> camposPorRegistro;
    for (const std::string& linha : linhas)
        for (std::size_t coluna = 4; coluna <= linha.size(); ++coluna) {
            std::string comNul = linha;
            comNul[coluna - 1] = '\0';
            const bool e01 = linha == kE01;
            const std::string mensagem = ErroDe(e01 ? Arquivo({comNul}) : Arquivo({kE01, comNul}));
            SCOPED_TRACE(linha.substr(0, 3) + " of " + std::to_string(linha.size()) + ", column " +
                         std::to_string(coluna));
            std::smatch m;
            ASSERT_TRUE(std::regex_match(mensagem, m, nomeado)) << mensagem;
            EXPECT_EQ(m[1], e01 ? "1" : "2");
            EXPECT_EQ(m[2], linha.substr(0, 3));
            EXPECT_EQ(m[4], std::to_string(coluna));
            // Gathers the distinct field names of each type over its columns and both its lengths.
            camposPorRegistro[linha.substr(0, 3)].insert(m[3]);
        }
    // Each field of the layout is named, the ones the reader does not keep included.
    EXPECT_EQ(camposPorRegistro["E01"].size(), 17u);
    // Fields after the type, counted from the layout: the E14 has 4 shared ones and 14 of its own.
    // The 24 of the E15 include the own-production field, which only the 268-byte line has.
    EXPECT_EQ(camposPorRegistro["E14"].size(), 18u);
    EXPECT_EQ(camposPorRegistro["E15"].size(), 24u);
    std::string nulNoNome = E14(1, 2);
    nulNoNome[150] = '\0';
    std::string nulNoIppt = e15de268;
    nulNoIppt[265] = '\0';
    std::string nulNaDenominacao = e16de84;
    nulNaDenominacao[68] = '\0';
    std::string nulNoE21 = "E21" + std::string(103, '0');
    nulNoE21[39] = '\0';
    // One byte too long and with a NUL inside. The byte is reported rather than the length, and no
    // field is named, since the columns of a line of the wrong size cannot be trusted.
    std::string nulForaDoTamanho = E14(1, 2) + " ";
    nulForaDoTamanho[150] = '\0';
    const struct {
        std::string linha, mensagem;
    } casos[] = {
        {nulNoNome,
         "t.txt, linha 2, registro E14, campo nome do adquirente: o byte 0x00 na coluna 151 não é texto: não é o "
         "arquivo de texto da impressora"},
        {nulNoIppt,
         "t.txt, linha 2, registro E15, campo indicador de produção própria ou de terceiro: o byte 0x00 na coluna "
         "266 não é texto: não é o arquivo de texto da impressora"},
        {nulNaDenominacao,
         "t.txt, linha 2, registro E16, campo denominação: o byte 0x00 na coluna 69 não é texto: não é o "
         "arquivo de texto da impressora"},
        {nulNoE21,
         "t.txt, linha 2, registro E21: o byte 0x00 na coluna 40 não é texto: não é o arquivo de texto da impressora"},
        {nulForaDoTamanho,
         "t.txt, linha 2, registro E14: o byte 0x00 na coluna 151 não é texto: não é o arquivo de texto da "
         "impressora"},
    };
    for (const auto& c : casos) EXPECT_EQ(ErroDe(Arquivo({kE01, c.linha})), c.mensagem);
}

// The confrontation takes quantities and prices in four decimals: an item whose line states more,
// with a digit past the fourth, stops the grouped read at its line and field, from start to end and
// in parts alike; one whose digits past the fourth are zeros is the same money, exactly.
TEST(LeitorEcf, AgrupadoRecusaCasasQueODinheiroNaoGuarda) {
    // posicao is a column counted from one, hence the - 1. In a 267-byte item, column 266 holds
    // the decimals of the quantity and 267 those of the unit price.
    const auto comCasas = [](std::string linha, std::size_t posicao, char casas) {
        linha[posicao - 1] = casas;
        return linha;
    };
    std::string preco = E15(2, 1, 2);
    // The unit price starts at offset 185. With 5 decimals 00012345 is 0,12345, whose fifth digit
    // is not zero.
    preco.replace(185, 8, "00012345");
    const struct {
        std::string item, mensagem;
    } casos[] = {
        {comCasas(E15(2, 1, 1, "0001000"), 266, '9'),
         "t.txt, linha 5, registro E15, campo quantidade: 0,000001000 (9 casas decimais) não cabe em quatro casas decimais"},
        {comCasas(preco, 267, '5'),
         "t.txt, linha 5, registro E15, campo valor unitário: 0,12345 (5 casas decimais) não cabe em quatro casas decimais"},
        {comCasas(E15(2, 1, 1, "0150000"), 266, '5'), "(no error)"},
    };
    const std::filesystem::path caminho = Temporario("t.txt");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        std::string texto = Arquivo({kE01, E12(1, 10), E14(1, 2), E15(2, 1, 3), c.item});
        // COO 3 to 8, under the reduction of COO 10, so that there are still lines to read after
        // the item of the case.
        for (int coo = 3; coo < 9; ++coo) texto += E16(coo) + "\r\n";
        const auto erro = [&](auto ler) -> std::string {
            try {
                const ArquivoEcf a = ler();
                // Index 1 is the item of the case, after the E15(2, 1, 3) put before it. Its
                // digits 0150000 with 5 decimals are 1,50000, or 15000 counts.
                EXPECT_EQ(a.dias.at(0).documentos.cupons.at(0).itens.at(1).quantidade.Moeda(),
                          Currency::FromCount(15000));
                return "(no error)";
            } catch (const Erro& e) {
                return e.Texto();
            }
        };
        std::istringstream entrada(texto);
        EXPECT_EQ(erro([&] { return LerArquivoEcf(entrada, "t.txt"); }), c.mensagem);
        std::ofstream(caminho, std::ios::binary) << texto;
        const auto itens = static_cast<std::int64_t>(texto.find("E15"));
        // 300 bytes past the first item's start is 31 bytes into the item of the case, so the cut
        // falls inside the very line that is refused.
        EXPECT_EQ(erro([&] { return LerArquivoEcf(caminho, {}, {itens + 300}); }), c.mensagem);
    }
    std::filesystem::remove(caminho);
}

// Only a regular file is read: a pipe, a device, a socket and a folder are refused at once by what
// they are, never waited on (an alarm ends the test if one is); a link to a regular file is read.
TEST(LeitorEcf, SoArquivoComum) {
    const std::filesystem::path pasta = Temporario("comum");
    std::filesystem::create_directories(pasta);
    ASSERT_EQ(mkfifo((pasta / "fifo.txt").c_str(), 0600), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const std::string soquete = (pasta / "socket.txt").string();
    // sun_path is a small fixed array. The path and its NUL have to fit, so the length is checked
    // before the copy.
    ASSERT_LT(soquete.size(), sizeof endereco.sun_path);
    std::memcpy(endereco.sun_path, soquete.c_str(), soquete.size() + 1);
    // bind is what creates the socket's entry in the folder; nothing needs to listen on it.
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco), 0);
    std::ofstream(pasta / "comum.txt", std::ios::binary) << Arquivo({kE01, E12(1, 10)});
    std::filesystem::create_symlink(pasta / "comum.txt", pasta / "link.txt");
    // A link is judged by what it points to but named by its own name, as the expected messages
    // show.
    std::filesystem::create_symlink(pasta / "fifo.txt", pasta / "link-fifo.txt");
    const struct {
        std::filesystem::path caminho;
        std::string mensagem;
    } casos[] = {
        {pasta / "fifo.txt", "fifo.txt: não é um arquivo comum, é um pipe (FIFO)"},
        {pasta / "link-fifo.txt", "link-fifo.txt: não é um arquivo comum, é um pipe (FIFO)"},
        {"/dev/zero", "zero: não é um arquivo comum, é um dispositivo"},
        {"/dev/null", "null: não é um arquivo comum, é um dispositivo"},
        {soquete, "socket.txt: não é um arquivo comum, é um socket"},
        {pasta, pasta.filename().string() + ": não é um arquivo comum, é uma pasta"},
        {pasta / "nada.txt", "nada.txt: o arquivo não existe (" + (pasta / "nada.txt").string() + ")"},
        {pasta / "link.txt", "(no error)"},
    };
    // Opening a pipe that has no writer can block for ever. By default SIGALRM ends the process,
    // so a read that waits becomes a failure after 60 seconds instead of a run that hangs.
    alarm(60);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        try {
            EXPECT_EQ(LerArquivoEcf(c.caminho).dias.size(), 1u);
            EXPECT_EQ("(no error)", c.mensagem);
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(), c.mensagem);
        }
    }
    // Cancels the alarm, or it would go off during whichever test is running 60 seconds later.
    alarm(0);
    close(s);
    std::filesystem::remove_all(pasta);
}

// The writer takes each type in its own order, interleaved as a day goes, and puts the file in
// the order of the types; the E01's period comes from the reductions.
TEST(EscritorEcf, EscreveNaOrdemDosTiposEOLeitorLeDeVolta) {
    const std::filesystem::path caminho = Temporario("escrito.txt");
    RegistroE01 e01 = Impressora();
    // The period is cleared so that the values read back, CRZ 1 to 3 and the last date, can only
    // have come from the reductions written.
    e01.crzInicial = e01.crzFinal = 0;
    e01.dataInicial = e01.dataFinal = std::nullopt;
    {
        EscritorEcf escritor(caminho, e01);
        // Each day is written as it happens: the opening reading, the coupon, its two items, the
        // reduction and its document. COOs go up by tens, so day 2 has 11, 15 and 20. Two items of
        // 1,500 at 1,00 give 1,50 each and make the coupon's 3,00.
        for (int d = 1; d <= 3; ++d) {
            escritor.Escrever(RegistroE16{1, d * 10 - 9, 0, 0, 0, 0, "LX", Dia(d), HoraEcf(8 * 3600)});
            escritor.Escrever(RegistroE14{
                1, d, d * 10 - 5, Dia(d), Reais(300), {}, ' ', {}, ' ', Reais(300), false, {}, ' ', "", ""});
            for (int i = 1; i <= 2; ++i)
                escritor.Escrever(RegistroE15{1,
                                              d * 10 - 5,
                                              d,
                                              i,
                                              "1",
                                              "X",
                                              {1500, 3},
                                              "KG",
                                              {100, 2},
                                              {},
                                              {},
                                              Reais(150),
                                              "I1",
                                              'N',
                                              {},
                                              {},
                                              {},
                                              'A',
                                              ' '});
            escritor.Escrever(RegistroE12{1, d, d * 10, 1, Dia(d), Dia(d), std::nullopt, Reais(300), 'N'});
            escritor.Escrever(RegistroE13{1, d, "I1", Reais(300)});
            escritor.Escrever(RegistroE16{1, d * 10, 0, 0, 0, d, "RZ", Dia(d), HoraEcf(22 * 3600)});
        }
        // Called before the file is read, as the writer has to put the types in order and fill in
        // the E01's period, which it learns from the reductions.
        escritor.Fechar();
    }
    std::ifstream texto(caminho, std::ios::binary);
    std::string linha, tipos;
    while (std::getline(texto, linha)) {
        // getline takes off the LF and leaves the CR, so this checks the CR/LF at the end of each
        // line.
        ASSERT_EQ(linha.back(), '\r');
        tipos += linha.substr(0, 3) + " ";
    }
    EXPECT_EQ(tipos, "E01 E12 E12 E12 E13 E13 E13 E14 E14 E14 E15 E15 E15 E15 E15 E15 E16 E16 E16 E16 E16 E16 ");
    // The .itens file beside the output must be gone once the writer has closed.
    EXPECT_FALSE(std::filesystem::exists(caminho.string() + ".itens"));
    const ArquivoEcf a = LerArquivoEcf(caminho);
    EXPECT_EQ(a.identificacao.crzInicial, 1);
    EXPECT_EQ(a.identificacao.crzFinal, 3);
    EXPECT_EQ(a.identificacao.dataFinal, Dia(3));
    ASSERT_EQ(a.dias.size(), 3u);
    for (const DiaEcf& d : a.dias) {
        ASSERT_EQ(d.documentos.cupons.size(), 1u);
        EXPECT_EQ(d.documentos.cupons[0].itens.size(), 2u);
        // Written as 1500 with three decimals and compared with 15 with one: equal, because the
        // comparison is by value.
        EXPECT_EQ(d.documentos.cupons[0].itens[1].quantidade, (NumeroDecimal{15, 1}));
        EXPECT_EQ(d.documentos.outros.size(), 2u);
    }
    std::filesystem::remove(caminho);

    // A value that does not fit its field is refused by name, and no file is left behind.
    EscritorEcf ruim(caminho, e01);
    // One count is 0,0001, a hundredth of a cent. The field holds whole cents, so the value is
    // refused, not rounded.
    EXPECT_THROW(ruim.Escrever(RegistroE13{1, 1, "I1", Currency::FromCount(1)}), Erro);
    try {
        // The CRZ field has six digits and 1000000 needs seven; the message names the field and
        // the number.
        ruim.Escrever(RegistroE12{1, 1000000, 1, 1, Dia(1), {}, {}, {}, 'N'});
        ADD_FAILURE() << "no error";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Texto(), "campo CRZ: 1000000 não cabe em 6 dígitos");
    }
}

// The demo's files hold the printers' true month: each reduction equals the sum of its coupons'
// items as the printer counts them, and equals the reduction the demo database holds of it, but
// for BE's of 27/01, which never reached the database.
TEST(LeitorEcf, ArquivosDaDemoBatemComSuasReducoesEComAsDoBanco) {
    std::ifstream sql(std::string(VERIFICAECF_SOURCE_DIR) + "/demo/dados.sql");
    std::stringstream conteudo;
    conteudo << sql.rdbuf();
    const std::string dados = conteudo.str();
    // (idReducao, idEcf, 'serial', 'day', 'issued', CRZ, COO, gt, gtInicial)
    const std::regex linhaReducao(
        R"(\(\d+, \d+, '(\w+)', '(\d{4})-(\d\d)-(\d\d)', '[^']*', (\d+), (\d+), ([\d.]+), ([\d.]+)\))");
    struct ReducaoDoBanco {
        DataEcf dia;
        int coo;
        std::int64_t bruto;  // cents
    };
    // Keyed by serial and CRZ, since two printers can have reductions of the same number.
    std::map<std::pair<std::string, int>, ReducaoDoBanco> banco;
    // Joins whole part and cents: "12.34" gives 12 * 100 + 34 = 1234. It needs exactly two digits
    // after the point, because "1.5" would count as 105.
    const auto centavos = [](const std::string& t) {
        const auto ponto = t.find('.');
        return std::stoll(t.substr(0, ponto)) * 100 + std::stoll(t.substr(ponto + 1));
    };
    for (auto it = std::sregex_iterator(dados.begin(), dados.end(), linhaReducao); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // The day's gross sale is the grand total at its end less the one at its start, gt -
        // gtInicial, in cents.
        banco[{m[1], std::stoi(m[5])}] = {year(std::stoi(m[2])) / month(static_cast<unsigned>(std::stoi(m[3]))) /
                                              day(static_cast<unsigned>(std::stoi(m[4]))),
                                          std::stoi(m[6]), centavos(m[7]) - centavos(m[8])};
    }
    // Guards the expression above: if the rows of the script changed shape and stopped matching,
    // the map would shrink and the comparisons below would have less to compare.
    ASSERT_EQ(banco.size(), 38u);

    std::size_t reducoes = 0, perdidas = 0;
    for (const std::string serie : {"DR0911BR000000275349", "BE091310100011207412"}) {
        SCOPED_TRACE(serie);
        const ArquivoEcf a = LerArquivoEcf(std::string(VERIFICAECF_SOURCE_DIR) + "/demo/" + serie + "_201701.txt",
                                           FiltroEcf{serie, Dia(1), Dia(31)});
        EXPECT_TRUE(a.ignorados.empty());
        EXPECT_TRUE(a.semReducao.cupons.empty());
        for (const DiaEcf& d : a.dias) {
            SCOPED_TRACE(d.reducao.crz);
            const auto doBanco = banco.find({serie, d.reducao.crz});
            if (doBanco == banco.end()) {
                // Serial and date are joined into one string so that a failure shows both for the
                // reduction the database lacks.
                EXPECT_EQ(serie + " " + TextoDataEcf(d.reducao.dataMovimento), "BE091310100011207412 27/01/2017");
                ++perdidas;
            } else {
                EXPECT_EQ(doBanco->second.dia, d.reducao.dataMovimento);
                EXPECT_EQ(doBanco->second.coo, d.reducao.coo);
                EXPECT_EQ(Reais(doBanco->second.bruto), d.reducao.vendaBruta);
                ++reducoes;
            }

            // The reduction's figures are built again from the items of the day and compared with
            // what the E12 and its E13 lines state.
            Currency bruto, cancelado, desconto, acrescimo;
            std::map<std::string, Currency> porTotalizador;
            for (const CupomEcf& c : d.documentos.cupons) {
                Currency liquidoDoCupom;
                for (const RegistroE15& i : c.itens) {
                    // The item's value before its discount: its price times its quantity to the cent
                    // by the printer's rule, plus its surcharge.
                    const Currency antes = i.totalLiquido + i.desconto;
                    // The gross sum takes the item before its discount, whether cancelled or not.
                    // An item of net 9,00 with a discount of 1,00 adds 10,00 here, then 1,00 to DT
                    // and 9,00 to its own totalizer.
                    bruto += antes;
                    // A cancelled item, or an item of a cancelled coupon, goes whole into Can-T.
                    // Its discount and surcharge must stay out of DT and AT, or the same money
                    // would be counted twice.
                    if (c.cupom.cancelado || i.cancelamento == 'S') {
                        cancelado += antes;
                    } else {
                        desconto += i.desconto;
                        acrescimo += i.acrescimo;
                        porTotalizador[i.totalizador] += i.totalLiquido;
                    }
                    // Only items cancelled one by one leave the coupon's total: a cancelled coupon
                    // still states the net total of its other items.
                    if (i.cancelamento != 'S') liquidoDoCupom += i.totalLiquido;
                }
                EXPECT_EQ(c.cupom.totalLiquido, liquidoDoCupom) << "CCF " << c.cupom.ccf;
            }
            // These three are set even when they are zero, so the reduction has to bring an E13
            // line for each of them on each day.
            porTotalizador["Can-T"] = cancelado;
            porTotalizador["DT"] = desconto;
            porTotalizador["AT"] = acrescimo;
            EXPECT_EQ(bruto, d.reducao.vendaBruta);
            std::map<std::string, Currency> daReducao;
            for (const RegistroE13& t : d.totalizadores) daReducao[t.totalizador] = t.valor;
            // Comparing whole maps also fails on a totalizer that is on one side alone, such as
            // one stated by the reduction with no item behind it.
            EXPECT_EQ(daReducao, porTotalizador);
        }
    }
    // Reductions are counted as they are matched, so this shows that each row of the database was
    // found in one of the files.
    EXPECT_EQ(reducoes, banco.size());
    EXPECT_EQ(perdidas, 1u);
}

}  // namespace
