/*
 * Fills a MySQL database with generated sales and, when a folder is given, writes the matching
 * electronic file of each printer. GerarDia and GerarLoja set up the printers, give each a
 * reduction for the day before its first, then hand one Tarefa per printer and day to Documentos,
 * which draws the documents and closes the day with the reductions. Rows go to temporary text
 * files and reductions to a list of statements, and Carregar must come last to load both. The
 * printers' counters live outside the tasks and run on from day to day. One seeded generator
 * drives every draw, so the order of the draws is part of the result.
 */
#include "Gerador.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Esquema.h"
#include "EscritorEcf.h"
#include "TCalculo.h"

namespace {

// A document of this kind and state, with its share of all documents in ten-thousandths.
constexpr int kNaoFiscais = 50;   // tpNota "NF": never selected
constexpr int kMarcados = 100;    // stMov "M": left out of every selection
constexpr int kCancelados = 150;  // stMov "C": every item counts as cancelled
// This and the next two are shares of items rather than of documents, in the same unit: 300 is 3
// %.
constexpr int kItensCancelados = 300;
constexpr int kComDesconto = 1000;
constexpr int kComAcrescimo = 200;
// This and the next are ceilings for one printer's day; a short day may end before it reaches
// them.
constexpr int kLacunasPorDia = 5;
constexpr int kCuponsSemItensPorDia = 2;

struct Impressora {
    int idEcf;
    std::string numero;
    // Each holds the next number to give out: it is written first and moved on after, so a
    // reduction takes the COO right after the day's last document.
    int crz, coo, ccf;
    std::int64_t gt;  // grand total in cents
};

// One printer's day: its documents go out interleaved with those of the other printers.
struct Tarefa {
    // Not owned: the printers must stay where they are in memory while a task exists, so their
    // array is complete before the first task is made.
    Impressora* impressora;
    std::string dia;
    std::int64_t itensRestantes;
    // The rows still to sell count only those of selected coupons (a store's day), or every row.
    bool soSelecionados = false;
    // Counted by Documentos as it goes and read by the callers afterwards; coupons here are the
    // documents that have a CCF.
    std::int64_t cupons = 0, lacunas = 0, semItens = 0, itensSelecionados = 0;
    // Set by Documentos before the first draw; a value given by the caller is overwritten.
    std::int64_t intervalo = 0;  // coupons between two gaps
    TotaisDoDia totais{};
};

// Appends to a file buffer and writes it out in large blocks.
class Arquivo {
public:
    explicit Arquivo(const std::string& caminho) : f_(std::fopen(caminho.c_str(), "wb")) {
        if (!f_) throw std::runtime_error("cannot write " + caminho);
        buf_.reserve(1 << 20);
    }
    ~Arquivo() { Fechar(); }
    void Fechar() {
        // Makes a second call harmless: Carregar closes the files before the server reads them,
        // and the destructor then finds nothing to do.
        if (!f_) return;
        Descarregar();
        std::fclose(f_);
        f_ = nullptr;
    }
    Arquivo& operator<<(std::string_view s) {
        buf_ += s;
        // Checked after the append, so the buffer may pass 1 MiB by the length of the last piece.
        if (buf_.size() > (1 << 20)) Descarregar();
        return *this;
    }
    Arquivo& operator<<(std::int64_t n) {
        // The longest 64-bit number takes 20 characters with its sign, so the conversion cannot
        // run out of room.
        char t[24];
        return *this << std::string_view(t, static_cast<std::size_t>(std::to_chars(t, t + sizeof t, n).ptr - t));
    }
    // A count of 10^-escala units as decimal text.
    Arquivo& Decimal(std::int64_t n, int escala) { return *this << TextoDecimal(n, escala); }

    // Needs a scale of at least 1, since the fraction is padded to that width. With scale 4, -50
    // gives the magnitude 50, the fraction 0050 and the text -0.0050; the sign is put on apart
    // because the whole part is 0 and could not carry it.
    static std::string TextoDecimal(std::int64_t n, int escala) {
        std::int64_t p = 1;
        for (int i = 0; i < escala; ++i) p *= 10;
        // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
        const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
        std::string frac = std::to_string(m % static_cast<std::uint64_t>(p));
        frac.insert(0, static_cast<std::size_t>(escala) - frac.size(), '0');
        return (n < 0 ? "-" : "") + std::to_string(m / static_cast<std::uint64_t>(p)) + "." + frac;
    }

private:
    void Descarregar() {
        if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) throw std::runtime_error("write failed");
        buf_.clear();
    }
    std::FILE* f_;
    std::string buf_;
};

// An item value as the items query hands it over (seven decimals), brought to two decimals
// as "Filtrar" does in "Arredondamento".
Currency Arredondado(std::int64_t dezMilionesimos) {
    // Goes through decimal text so that the double is the one nearest to the written value,
    // 12345678 being read as 1.2345678; a division in floating point could start from another sum.
    // from_chars ignores the locale, so the point is always the decimal mark.
    const std::string texto = Arquivo::TextoDecimal(dezMilionesimos, 7);
    double d = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), d);
    return TCalculo::Arredondamento(d, -2).ToCurrency();
}

std::string Texto(Currency c) { return Arquivo::TextoDecimal(c.Count(), 4); }

}  // namespace

// Runs one statement and fetches any result it has, since the connection takes no new statement
// while a result is pending. The error quotes only the first 200 characters, as a statement can be
// long.
void ExecutarSql(MYSQL* m, const std::string& sql) {
    if (mysql_real_query(m, sql.data(), sql.size()))
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + sql.substr(0, 200));
    mysql::Resultado r(mysql_store_result(m));
    // No result is normal for a statement that returns no rows; it is an error only when the
    // server announced columns.
    if (!r && mysql_field_count(m)) throw std::runtime_error(mysql_error(m));
}

std::string ValorSql(MYSQL* m, const std::string& sql) {
    if (mysql_real_query(m, sql.data(), sql.size()))
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + sql);
    mysql::Resultado r(mysql_store_result(m));
    if (!r) throw std::runtime_error(mysql_error(m));
    MYSQL_ROW linha = mysql_fetch_row(r.get());
    // No row and a NULL both come back as empty text, so the caller cannot tell them apart.
    return linha && linha[0] ? std::string(linha[0]) : std::string();
}

namespace {

// The statements of a text separated by ";", on a connection that otherwise runs one at a time.
void ExecutarVarios(MYSQL* m, std::string_view sql) {
    mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_ON);
    if (mysql_real_query(m, sql.data(), sql.size())) throw std::runtime_error(mysql_error(m));
    // Every statement's result has to be fetched before the next can be reached. mysql_next_result
    // gives 0 while there are more, -1 after the last and a positive number on an error, so the
    // end of the loop alone does not mean success and mysql_errno is asked below.
    do {
        mysql::Resultado r(mysql_store_result(m));
    } while (mysql_next_result(m) == 0);
    if (mysql_errno(m)) throw std::runtime_error(mysql_error(m));
    mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_OFF);
}

}  // namespace

namespace {

// Takes the parts by position, so the text must be yyyy-mm-dd with its leading zeros: 2017-01-13
// is cut at 0, 5 and 8.
DataEcf DataIso(const std::string& dia) {
    return std::chrono::year(std::stoi(dia.substr(0, 4))) /
           std::chrono::month(static_cast<unsigned>(std::stoi(dia.substr(5, 2)))) /
           std::chrono::day(static_cast<unsigned>(std::stoi(dia.substr(8, 2))));
}

Currency Centavos(std::int64_t c) { return Currency::FromCount(c * 100); }

// The rows of a sales database as the benchmarks' generators write them: documents and items
// into files for LOAD DATA, the reductions as statements, all from one random sequence. Without a
// server (root null) only the printers' files are written, from the same sequence.
class Vendas {
public:
    Vendas(MYSQL* root, const std::string& banco, std::uint64_t semente, const std::string& pasta,
           const std::string& pastaArquivos)
        : root_(root), pasta_(pasta), pastaArquivos_(pastaArquivos), rng_(semente) {
        // Without a server the two row files are never opened, and Documentos tests for that
        // before each write.
        if (!root) return;
        movimentos_.emplace(pasta + "/movimentacao.tsv");
        linhas_.emplace(pasta + "/itens.tsv");
        // Whatever the database of this name held is lost; the ids counted here from 1 then meet
        // empty tables.
        ExecutarSql(root, "DROP DATABASE IF EXISTS `" + banco + "`");
        ExecutarSql(root, "CREATE DATABASE `" + banco + "`");
        ExecutarSql(root, "USE `" + banco + "`");
        ExecutarVarios(root, kEsquema);
    }

    std::int64_t Itens() const { return idItem_; }

    // The printer's electronic file, when the benchmark asked for them: `<serial>.txt`.
    EscritorEcf* ArquivoDe(const Impressora& p) {
        if (pastaArquivos_.empty()) return nullptr;
        // The first call for a printer leaves an empty entry here, which is filled below, so a
        // file is created only once a printer has something to write. Later calls return the same
        // writer, still owned by the map.
        auto& escritor = arquivos_[p.idEcf];
        if (!escritor) {
            RegistroE01 e01;
            e01.numeroFabricacao = p.numero;
            e01.tipoEcf = "ECF-IF";
            e01.marca = "MARCA BENCH";
            e01.modelo = "MODELO BENCH";
            e01.numeroSequencial = p.idEcf;
            e01.cnpj = "11222333000181";
            escritor = std::make_unique<EscritorEcf>(std::filesystem::path(pastaArquivos_) / (p.numero + ".txt"), e01);
        }
        return escritor.get();
    }

    // Writes out every printer's file.
    void FecharArquivos() {
        for (auto& [id, escritor] : arquivos_) escritor->Fechar();
    }

    // The printer's reduction of `dia` with these totals: the next CRZ, its COO and grand total.
    void Reducao(Impressora& p, const std::string& dia, const TotaisDoDia& t) {
        // The file's records must be written before the INSERT text is built, because building it
        // moves the CRZ and the COO on and both sides have to state the same numbers.
        if (EscritorEcf* a = ArquivoDe(p)) {
            const DataEcf d = DataIso(dia);
            a->Escrever(RegistroE12{1, p.crz, p.coo, 1, d, d, HoraEcf(22 * 3600), t.bruto, 'N'});
            for (const auto& [codigo, valor] : Totalizadores(t)) a->Escrever(RegistroE13{1, p.crz, codigo, valor});
            a->Escrever(RegistroE16{1, p.coo, 0, 0, 0, p.crz, "RZ", d, HoraEcf(22 * 3600)});
        }
        // Kept before the day's gross is added: the row states the grand total on both sides of
        // the day.
        const std::int64_t inicial = p.gt;
        p.gt += t.bruto.Count() / 100;
        reducoes_.push_back("INSERT INTO reducoes (idEcf, numFabricacao, dtMovimento, dtEmissao, CRZ, COO, gt, "
                            "gtInicial) VALUES (" +
                            std::to_string(p.idEcf) + ", '" + p.numero + "', '" + dia + "', '" + dia + " 22:00:00', " +
                            std::to_string(p.crz++) + ", " + std::to_string(p.coo++) + ", " +
                            Arquivo::TextoDecimal(p.gt, 2) + ", " + Arquivo::TextoDecimal(inicial, 2) + ")");
        // The totalizers refer to their reduction through this session variable, so the statements
        // must run in this order on one connection.
        reducoes_.push_back("SET @reducao = LAST_INSERT_ID()");
        for (const auto& [codigo, valor] : Totalizadores(t))
            reducoes_.push_back("INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES "
                                "(@reducao, '" +
                                std::string(codigo) + "', " + Texto(valor) + ")");
    }

    // The documents and items of one day of these printers, interleaved, then each one's reduction
    // with the totals of its selected items in "Arredondamento".
    void Documentos(std::vector<Tarefa>& tarefas) {
        for (Tarefa& t : tarefas) {
            // A coupon has 1 to 9 items, 5 on average, so this estimates the day's coupons and
            // spreads the gaps evenly: 3000 items make about 600 coupons and an interval of 100.
            // The floor of 4 keeps the remainders below from dividing by zero and keeps a gap and
            // a coupon without items from falling on the same coupon.
            t.intervalo = std::max<std::int64_t>(4, t.itensRestantes / 5 / (kLacunasPorDia + 1));
        }
        for (;;) {
            std::int64_t total = 0;
            for (const Tarefa& t : tarefas) total += t.itensRestantes;
            if (total == 0) break;
            // Printers of one day take turns in proportion to what each still has to sell.
            std::int64_t escolha = Sorteio(total);
            Tarefa* t = &tarefas.front();
            for (Tarefa& candidata : tarefas) {
                t = &candidata;
                // With 300 and 100 items left, a draw of 320 passes the first printer, becomes 20
                // and falls on the second. A printer with nothing left cannot be chosen, as no
                // draw is below zero.
                if (escolha < candidata.itensRestantes) break;
                escolha -= candidata.itensRestantes;
            }
            Impressora& p = *t->impressora;
            ++idMov_;
            const char* tpNota = "CF";
            const char* stMov = "E";
            bool temCcf = true;
            // The chances are tried in turn, a later one only when those before it failed, so a
            // document gets one special state at most.
            if (Chance(kNaoFiscais)) {
                tpNota = "NF";
                temCcf = false;
            } else if (Chance(kMarcados)) {
                stMov = "M";
                temCcf = false;
            } else if (Chance(kCancelados)) {
                stMov = "C";
            }
            // A cancelled coupon keeps its CCF and is selected too; its items count in the gross
            // and in the cancellations.
            const bool selecionado = temCcf;
            std::int64_t ccf = 0;
            bool semItens = false;
            if (temCcf) {
                ++t->cupons;
                // With an interval of 100, the coupons 100, 200 and so on to 500 each come after a
                // skipped number.
                if (t->cupons % t->intervalo == 0 && t->lacunas < kLacunasPorDia) {
                    ++p.ccf;  // a coupon number that never reached the database
                    ++t->lacunas;
                }
                // Falls halfway between two gaps: with an interval of 100, the coupons 50 and 150
                // have no items.
                semItens = t->cupons % t->intervalo == t->intervalo / 2 && t->semItens < kCuponsSemItensPorDia;
                if (semItens) ++t->semItens;
                ccf = p.ccf++;
            }
            const std::int64_t quantos = semItens ? 0 : std::min<std::int64_t>(1 + Sorteio(9), t->itensRestantes);
            // In a store's day the items of unselected documents do not use up the quota, so each
            // printer ends with exactly the selected items asked for. Otherwise every row counts,
            // which lets GerarDia know the total beforehand.
            if (selecionado || !t->soSelecionados) t->itensRestantes -= quantos;
            if (selecionado) t->itensSelecionados += quantos;
            std::int64_t valTotal = 0;  // cents
            EscritorEcf* arquivo = selecionado ? ArquivoDe(p) : nullptr;
            // Items wait here because the coupon's record goes before them in the file and needs
            // their sum, known only after the loop.
            itensDoCupom_.clear();
            for (std::int64_t k = 0; k < quantos; ++k) {
                // In thousandths: seven times in ten 1 to 5 whole units, else 0,050 to 5,000. The
                // price, in ten-thousandths, is nine times in ten 0,99 to 199,98, else 3,000 to
                // 6,999 with a third decimal, which gives the rounding something to do.
                const std::int64_t qtdeMil = Chance(7000) ? (1 + Sorteio(5)) * 1000 : 50 + Sorteio(4951);
                const std::int64_t valUnDezMil =
                    Chance(9000) ? (99 + Sorteio(19900)) * 100 : (3000 + Sorteio(4000)) * 10;
                // 100000 of these are one cent. The discount below divides by twice the needed
                // amount and then doubles, which drops an odd cent: 5,00 at 5 % is 24 cents, not
                // 25.
                const std::int64_t produto = qtdeMil * valUnDezMil;  // ten-millionths
                // Discounts in even cents keep the parity of the cent that the rounding of a half looks at,
                // so the reduction's net (gross less cancellations and discounts) equals the items' net.
                const std::int64_t desconto = Chance(kComDesconto) ? produto * (1 + Sorteio(10)) / 20000000 * 2 : 0;
                const std::int64_t acrescimo = Chance(kComAcrescimo) ? 1 + Sorteio(500) : 0;
                const bool cancelado = Chance(kItensCancelados);
                // Half a cent goes up: 0,335 × 1,99 is 0,66665 and becomes 67 cents.
                const std::int64_t subTotal = (produto + 50000) / 100000;
                valTotal += subTotal;
                ++idItem_;
                const std::int64_t idProduto = 1 + Sorteio(5000);
                if (linhas_) {
                    *linhas_ << idItem_ << "\t" << idMov_ << "\t" << k + 1 << "\t" << idProduto << "\t";
                    linhas_->Decimal(qtdeMil, 3) << "\t";
                    linhas_->Decimal(valUnDezMil, 4) << "\t";
                    linhas_->Decimal(acrescimo, 2) << "\t";
                    linhas_->Decimal(desconto, 2) << "\t";
                    linhas_->Decimal(subTotal, 2) << "\t" << (cancelado ? "S" : "N") << "\n";
                }
                // Items of an unselected document have their row in the table by now, but enter
                // neither the day's totals nor the printer's file.
                if (!selecionado) continue;
                if (arquivo)
                    itensDoCupom_.push_back(RegistroE15{1,
                                                        p.coo,
                                                        static_cast<int>(ccf),
                                                        static_cast<int>(k + 1),
                                                        std::to_string(idProduto),
                                                        "PRODUTO " + std::to_string(idProduto),
                                                        {qtdeMil, 3},
                                                        "UN",
                                                        {valUnDezMil, 4},
                                                        Centavos(desconto),
                                                        Centavos(acrescimo),
                                                        Centavos(subTotal + acrescimo - desconto),
                                                        "T01",
                                                        cancelado ? 'S' : 'N',
                                                        {},
                                                        {},
                                                        {},
                                                        'A',
                                                        ' '});
                // The surcharge is part of the gross. An item of 10,00 with 0,50 of surcharge and
                // 1,00 of discount adds 10,50 to the gross and 9,50 to the net; cancelled, it adds
                // 10,50 to the gross and to the cancellations and nothing else.
                const std::int64_t bruto = produto + acrescimo * 100000;
                TotaisDoDia& s = t->totais;
                s.bruto += Arredondado(bruto);
                if (stMov[0] != 'E' || cancelado) {
                    s.cancelamentos += Arredondado(bruto);
                } else {
                    s.descontos += Arredondado(desconto * 100000);
                    s.acrescimos += Arredondado(acrescimo * 100000);
                    s.liquido += Arredondado(bruto - desconto * 100000);
                }
            }
            if (arquivo) {
                const Currency doCupom = Centavos(valTotal);
                arquivo->Escrever(RegistroE14{1,
                                              static_cast<int>(ccf),
                                              p.coo,
                                              DataIso(t->dia),
                                              doCupom,
                                              {},
                                              ' ',
                                              {},
                                              ' ',
                                              doCupom,
                                              stMov[0] == 'C',
                                              {},
                                              ' ',
                                              "",
                                              ""});
                for (const RegistroE15& item : itensDoCupom_) arquivo->Escrever(item);
            } else if (EscritorEcf* outro = ArquivoDe(p)) {
                // A document that no coupon holds: a non-fiscal receipt of the printer.
                outro->Escrever(RegistroE16{1, p.coo, 0, 0, 0, 0, "CN", DataIso(t->dia), HoraEcf(12 * 3600)});
            }
            if (movimentos_) {
                *movimentos_ << std::int64_t{idMov_} << "\t" << tpNota << "\t" << p.numero << "\t" << t->dia << "\t"
                             << std::int64_t{p.coo} << "\t";
                // LOAD DATA reads the mark in the other branch as NULL, so a document without a
                // CCF does not get the number 0.
                if (temCcf) *movimentos_ << ccf;
                else *movimentos_ << "\\N";
                *movimentos_ << "\t";
                movimentos_->Decimal(valTotal, 2) << "\t" << stMov << "\n";
            }
            // Every document uses up a COO, selected or not, and only after its rows and records
            // have stated it.
            ++p.coo;
        }
        // Comes after all the documents, when the totals are complete and each printer's next COO
        // is past those of its day.
        for (Tarefa& t : tarefas) Reducao(*t.impressora, t.dia, t.totais);
    }

    // Loads every row, indexes it and waits until the server has written every page out.
    void Carregar() {
        FecharArquivos();
        if (!root_) return;
        // Both files must be written out to the end before the server is told to load them.
        movimentos_->Fechar();
        linhas_->Fechar();
        // Spares the checks row by row during the bulk load; the ids come from counters that do
        // not repeat.
        ExecutarSql(root_, "SET SESSION unique_checks = 0, foreign_key_checks = 0");
        // LOCAL sends the file from this side of the connection, so the server needs no access to
        // the folder. The time of day comes from the id and stays between 08:00:00 and 17:59:59,
        // before the reductions at 22:00: id 3661 gives 09:01:01.
        ExecutarSql(root_, "LOAD DATA LOCAL INFILE '" + pasta_ +
                               "/movimentacao.tsv' INTO TABLE movimentacao "
                               "(idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, valTotal, stMov) "
                               "SET hrMovimento = SEC_TO_TIME(8 * 3600 + idMovimentacao MOD 36000)");
        ExecutarSql(root_, "LOAD DATA LOCAL INFILE '" + pasta_ +
                               "/itens.tsv' INTO TABLE itens (idItem, idMovimentacao, numItem, idProduto, qtde, valUn, "
                               "valAcrecimo, valDesconto, subTotal, cancelado)");
        std::remove((pasta_ + "/movimentacao.tsv").c_str());
        std::remove((pasta_ + "/itens.tsv").c_str());
        // One transaction: a store's thousands of reductions are not each flushed on their own.
        ExecutarSql(root_, "START TRANSACTION");
        for (const std::string& sql : reducoes_) ExecutarSql(root_, sql);
        ExecutarSql(root_, "COMMIT");
        // Gives the optimizer fresh statistics after the load, so that its plans do not rest on
        // those of empty tables.
        ExecutarSql(root_, "ANALYZE TABLE reducoes, totalizadores, movimentacao, itens");

        // Measure against a server at rest: every page written out before the first timing.
        const std::string limite = ValorSql(root_, "SELECT @@innodb_max_dirty_pages_pct");
        // Read before they are changed, as these settings belong to the whole server and outlast
        // this connection.
        const std::string capacidade = ValorSql(root_, "SELECT @@innodb_io_capacity");
        const std::string capacidadeMaxima = ValorSql(root_, "SELECT @@innodb_io_capacity_max");
        // The ceiling is raised first because the capacity may not exceed it; the restore below
        // lowers them in the opposite order.
        ExecutarSql(root_, "SET GLOBAL innodb_io_capacity_max = 200000, innodb_io_capacity = 100000");
        ExecutarSql(root_, "SET GLOBAL innodb_max_dirty_pages_pct = 0");
        // Waits about two minutes at most, at ten looks a second, and then goes on even if some
        // pages are still unwritten.
        for (int espera = 0; espera < 1200; ++espera) {
            if (ValorSql(root_, "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                "WHERE VARIABLE_NAME = 'INNODB_BUFFER_POOL_PAGES_DIRTY'") == "0")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ExecutarSql(root_, "SET GLOBAL innodb_max_dirty_pages_pct = " + limite);
        ExecutarSql(root_,
                    "SET GLOBAL innodb_io_capacity = " + capacidade + ", innodb_io_capacity_max = " + capacidadeMaxima);
    }

private:
    // Gives 0 to n - 1, and n must be positive. The remainder is taken directly because the
    // standard fixes the numbers of mt19937_64 but not those of its distributions, so a seed gives
    // the same data with any library. One draw added or moved changes everything generated after
    // it.
    std::int64_t Sorteio(std::int64_t n) { return static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n)); }
    bool Chance(int dezMilesimos) { return Sorteio(10000) < dezMilesimos; }

    // The reduction's partial totalizers as the benchmarks' reductions hold them.
    static std::vector<std::pair<std::string, Currency>> Totalizadores(const TotaisDoDia& t) {
        // The last two split the net 70 to 30 in whole cents, the second taking what is left so
        // that they add up to it: a net of 10,01 gives 7,00 and 3,01.
        return {{"Can-T", t.cancelamentos},
                {"DT", t.descontos},
                {"AT", t.acrescimos},
                {"T01", Currency::FromCount(t.liquido.Count() / 100 * 70 / 100 * 100)},
                {"F1", Currency::FromCount(t.liquido.Count() - t.liquido.Count() / 100 * 70 / 100 * 100)}};
    }

    // Not owned; null when only the printers' files are wanted.
    MYSQL* root_;
    std::string pasta_, pastaArquivos_;
    std::mt19937_64 rng_;
    std::optional<Arquivo> movimentos_, linhas_;
    std::map<int, std::unique_ptr<EscritorEcf>> arquivos_;
    std::vector<RegistroE15> itensDoCupom_;
    std::vector<std::string> reducoes_;
    std::int64_t idMov_ = 0, idItem_ = 0;
};

double Desde(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

std::string TextoIso(std::chrono::sys_days d) {
    const std::chrono::year_month_day ymd(d);
    char t[16];
    std::snprintf(t, sizeof t, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return t;
}

}  // namespace

DiaGerado GerarDia(MYSQL* root, const std::string& banco, std::int64_t itens, std::uint64_t semente,
                   const std::string& pastaTemporaria) {
    const auto inicio = std::chrono::steady_clock::now();
    Vendas v(root, banco, semente, pastaTemporaria, "");
    // The initial values are the id, the serial number, the next CRZ, COO and CCF, and the grand
    // total in cents, so the first printer starts at 50 million.
    Impressora impressoras[] = {{1, kNumeroBench, 200, 50000, 41000, 5000000000},
                                {2, "BE091010100011201718", 80, 12000, 9000, 900000000},
                                {3, "DR0508BR000000044444", 310, 70000, 60000, 7000000000}};
    // Each printer's reduction before the first generated day fixes the first COO of that day.
    v.Reducao(impressoras[0], "2017-01-11", {});
    // These two sell only on the 13th, so their earlier reduction is a day later than the first
    // printer's.
    v.Reducao(impressoras[1], "2017-01-12", {});
    v.Reducao(impressoras[2], "2017-01-12", {});

    std::vector<Tarefa> antes{{&impressoras[0], "2017-01-12", itens / 2}};
    v.Documentos(antes);
    // The printer being measured must stay first: the figures returned are read from dia[0].
    std::vector<Tarefa> dia{{&impressoras[0], "2017-01-13", itens},
                            {&impressoras[1], "2017-01-13", itens / 2},
                            {&impressoras[2], "2017-01-13", itens / 2}};
    v.Documentos(dia);
    std::vector<Tarefa> depois{{&impressoras[0], "2017-01-14", itens / 2}};
    v.Documentos(depois);

    DiaGerado r;
    r.itens = itens;
    r.cupons = dia[0].cupons;
    r.lacunas = dia[0].lacunas;
    r.cuponsSemItens = dia[0].semItens;
    // Every row of the measured day counted towards its quota, so the rest belongs to other days
    // and printers. For 1000 items, 3000 are generated in all and 2000 are others.
    r.itensOutros = v.Itens() - itens;
    r.totais = dia[0].totais;
    v.Carregar();
    r.segundos = Desde(inicio);
    return r;
}

LojaGerada GerarLoja(MYSQL* root, const std::string& banco, const PedidoDeLoja& pedido, std::uint64_t semente,
                     const std::string& pastaTemporaria) {
    const auto inicio = std::chrono::steady_clock::now();
    Vendas v(root, banco, semente, pastaTemporaria, pedido.pastaArquivos);
    std::vector<Impressora> impressoras;
    for (int i = 0; i < pedido.impressoras; ++i) {
        // The counters start apart so that the printers differ: the third begins at CRZ 174, COO
        // 18000 and CCF 14000.
        impressoras.push_back({i + 1, SerieDaLoja(i), 100 + 37 * i, 10000 + 4000 * i, 8000 + 3000 * i,
                               1000000000LL + 250000000LL * i});
    }
    // Each printer's reduction the day before the first fixes the first COO of that day.
    const std::chrono::sys_days primeiro(pedido.inicio);
    for (Impressora& p : impressoras) v.Reducao(p, TextoIso(primeiro - std::chrono::days(1)), {});

    LojaGerada r;
    for (int d = 0; d < pedido.dias; ++d) {
        const std::string dia = TextoIso(primeiro + std::chrono::days(d));
        // New tasks each day start the totals and the gap counts from zero, while the printers'
        // numbers run on.
        std::vector<Tarefa> tarefas;
        for (Impressora& p : impressoras) {
            Tarefa t{&p, dia, pedido.itens};
            t.soSelecionados = true;
            tarefas.push_back(std::move(t));
        }
        v.Documentos(tarefas);
        for (const Tarefa& t : tarefas) {
            r.itensSelecionados += t.itensSelecionados;
            r.cupons += t.cupons;
            r.lacunas += t.lacunas;
            r.cuponsSemItens += t.semItens;
        }
    }
    // Includes the rows of unselected documents, so it may be larger than the selected items
    // summed above.
    r.itens = v.Itens();
    v.Carregar();
    r.segundos = Desde(inicio);
    return r;
}

std::string SerieDaLoja(int i) {
    char t[32];
    // Printer 0 gets the ending 0001. The serial has 20 characters up to the ending 9999, and the
    // buffer has room for more.
    std::snprintf(t, sizeof t, "BE0917BR00000000%04d", i + 1);
    return t;
}
