/*
 * Reads the project's Markdown line by line and holds each demo output it recognises against the
 * generator's manifest. The test gathers the files and hands each to a `Conferencia`, which tries
 * a line against one parser after another until one claims it. A command line resets the context
 * (printer, day, rule, CSV headers, column ends), and later lines are judged within it, so lines
 * must arrive in file order. Findings from text, CSV and JSON all meet in `Achado`. `Fim` must
 * come last, because it checks what only the whole file can show: complete listings and missing
 * blocks.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "ManifestoDoDemo.h"

// The outputs of the programs on the demo database that the project's Markdown shows, against the
// generator's manifest: every printer-day, figure, missing coupon and seeded change they name.

namespace {

// Bound during static initialisation, before a test runs. It is const, so the pointers into its
// lists that the code below keeps stay valid throughout.
const ManifestoDoDemo& M = Manifesto();

QString Q(const std::string& t) { return QString::fromStdString(t); }
QString Janela(std::int64_t c) { return Q(TextoDaJanela(c)); }
// Text and CSV outputs use the comma; the JSON comparisons pass '.' instead.
QString Duas(std::int64_t c, char separador = ',') { return Q(TextoEmDuasCasas(c, separador)); }
// Keeps the order of `CincoTotais`, which the rest of the code takes as VB, cancellations,
// discounts, surcharges, net, at indexes 0 to 4.
QStringList Janela(const CincoTotais& t) {
    QStringList l;
    for (std::int64_t c : t) l << Janela(c);
    return l;
}
QStringList Duas(const CincoTotais& t, char separador = ',') {
    QStringList l;
    for (std::int64_t c : t) l << Duas(c, separador);
    return l;
}

// The patterns hold accented letters, so they are decoded as UTF-8. Most callers keep the result
// in a function-level static, so a pattern is built once and not for every line.
QRegularExpression Expressao(const char* padrao) { return QRegularExpression(QString::fromUtf8(padrao)); }

// The gate for nearly every parser: an output about a printer that the manifest doesn't list is
// left unchecked, since there is nothing to compare it with.
bool DoDemo(const QString& serie) {
    return std::any_of(M.impressoras.begin(), M.impressoras.end(), [&](const auto& x) { return Q(x.serie) == serie; });
}

// "dd/mm/aaaa" to "aaaa-mm-dd".
std::string Iso(const QString& data) {
    // Cuts by fixed positions, so "05/03/2024" gives "2024" + "03" + "05", or "2024-03-05". The
    // result is compared with the manifest's dates as plain text.
    return (data.mid(6, 4) + "-" + data.mid(3, 2) + "-" + data.left(2)).toStdString();
}

// The rule as the manifest names it, from a command-line value or a column's first word.
std::string Regra(const QString& texto) {
    // Only the first word counts, in lower case and by its prefix, so "arredondamento" and "Arr
    // (auto)" give the same rule. Text with neither prefix, or empty text, gives "", which
    // `Comando` reads as no rule named.
    const QString r = texto.section(' ', 0, 0).toLower();
    return r.startsWith("arr") ? "Arredondamento" : r.startsWith("trunc") ? "Truncamento" : "";
}

// The column of `itens` of a finding's or a write's name.
std::string Coluna(const QString& nome) {
    // Text and JSON call the same column by different names, so both "valor unitário" and "preço
    // unitário" lead to `valUn`. An unknown name gives "", which `Achado` turns into a failure.
    if (nome == QString::fromUtf8("valor unitário") || nome == QString::fromUtf8("preço unitário")) return "valUn";
    if (nome == "desconto") return "valDesconto";
    if (nome == QString::fromUtf8("acréscimo")) return "valAcrecimo";
    return "";
}

// Any colour other than "verde" and "amarelo" counts as "menor".
QString Veredito(const std::string& cor) { return cor == "verde" ? "igual" : cor == "amarelo" ? "maior" : "menor"; }

// `ultimo` goes before the last number only, and a single number gets no separator. With ", " and
// " e ", the list 5, 7, 9 becomes "5, 7 e 9"; an empty list gives empty text.
QString CcfsEmTexto(const std::vector<int>& ccfs, const QString& separador, const QString& ultimo) {
    QString t;
    for (std::size_t k = 0; k < ccfs.size(); ++k)
        t += (k == 0 ? "" : k + 1 == ccfs.size() ? ultimo : separador) + QString::number(ccfs[k]);
    return t;
}

// Whether the printer's file and the database differ on the day in anything the confrontation names.
std::size_t AchadosEsperados(const DiaDoDemo& d) {
    // A day with two changes, one lost coupon and no reduction in the database should show 2 + 1 +
    // 0 + 1 = 4 findings. Stored coupon totals are left out, because they are counted apart, in
    // `guardadosNoBloco_` or in the JSON's own list.
    return d.alteracoes.size() + d.cuponsPerdidos.size() + d.itensPerdidos.size() + (d.reducaoNoBanco ? 0 : 1);
}

// Reads a Markdown file's lines, each against the kinds of output it may be, with what the lines
// before it said: the command run, the printer and day of a block.
class Conferencia {
public:
    explicit Conferencia(const std::string& arquivo) : arquivo_(arquivo) {}

    // Takes the lines in file order; a line that no parser claims is ignored, as most prose is.
    void Linha(const QString& l) {
        // Puts the Markdown line itself into each failure message raised while it is being
        // checked.
        SCOPED_TRACE(l.toStdString());
        ++numero_;
        if (l.startsWith("$ ")) return Comando(l);
        // These come before `FecharBloco` because their lines open or continue a block, and
        // closing it first would compare its counts too early.
        if (ConfrontoCabecalho(l) || ConfrontoAchado(l)) return;
        // A block ends at the first line that is neither blank nor indented by two blanks, such as
        // a closing code fence. Blank lines don't end it, so a block may have gaps.
        if (!l.trimmed().isEmpty() && !l.startsWith("  ")) FecharBloco();
        // The order matters where shapes are alike: `Correcao` sees the totals first but claims
        // them only after its own heading, and leaves the others to `Verificar`. The `||` stops at
        // the first parser that returns true, so one line is not counted twice.
        if (Periodo(l) || Resumo(l) || Csv(l) || Json(l) || Correcao(l) || Verificar(l)) return;
    }

    void Fim() {
        // A file that shows no row of the table is let off, but a single row obliges it to show
        // the whole month.
        if (!periodo_.empty()) {
            std::set<std::pair<std::string, std::string>> esperados;
            // The listing should hold each day of the manifest, plus each closed date once for
            // each printer. Being sets, the two sides ignore the order of the rows and repeated
            // rows.
            for (const DiaDoDemo& d : M.dias) esperados.insert({d.serie, d.data});
            for (const auto& i : M.impressoras)
                for (const std::string& f : M.fechados) esperados.insert({i.serie, f});
            EXPECT_EQ(periodo_, esperados) << arquivo_ << ": the month's period listing is not every printer-day";
        }
        // Applies only to printers whose whole file was confronted. A day without findings may
        // have no block, and neither stored totals alone nor a filtered command make one
        // compulsory.
        for (const std::string& serie : completos_)
            for (const DiaDoDemo& d : M.dias)
                if (d.serie == serie && AchadosEsperados(d) > 0) {
                    EXPECT_TRUE(blocos_.count({d.serie, d.data}))
                        << arquivo_ << ": confrontar shows no block of " << serie << " " << d.data;
                }
    }

    int Conferidas() const { return conferidas_; }

private:
    // The printer-day the lines before named, if it is one of the demo's.
    const DiaDoDemo* Dia() const {
        // A null result means the context names no day of the demo, and `Correcao` and `Verificar`
        // then leave the line alone. Both the serial and the ISO date must be set, so a command
        // without `--data` gives null until a correction's heading supplies the day.
        const auto d = std::find_if(M.dias.begin(), M.dias.end(),
                                    [&](const DiaDoDemo& x) { return x.serie == serie_ && x.data == data_; });
        return d == M.dias.end() ? nullptr : &*d;
    }

    void Comando(const QString& l) {
        // Must run before the context is cleared, so that the block of the previous output is
        // judged while its counts are complete.
        FecharBloco();
        serie_ = data_ = regra_ = "";
        // Emptying the headers and column ends keeps the rows of this output from being read with
        // the layout of an earlier one.
        cabecalhoVerificar_.clear();
        cabecalhoConfronto_.clear();
        colunas_.clear();
        // Gives the option's first captured group without quotes, or empty text if the option is
        // absent, so `--serie "X1"` and `--serie X1` give the same serial.
        const auto valor = [&](const char* opcao) {
            const QRegularExpressionMatch m = Expressao(opcao).match(l);
            return m.hasMatch() ? m.captured(1).remove('"').trimmed() : QString();
        };
        serie_ = valor(R"(--serie ("[^"]*"|\S+))").toStdString();
        data_ = valor(R"(--data (\S+))").toStdString();
        regra_ = Regra(valor(R"(--iat (\S+))"));
        // The printer is also known from the file's name: `demo/X1_012024.txt` gives "X1", the
        // part before the underscore and six digits. It serves as the serial only when `--serie`
        // gave none.
        const QString arquivo = valor(R"(--arquivo demo/(\S+)_\d{6}\.txt)");
        if (!arquivo.isEmpty()) {
            if (serie_.empty()) serie_ = arquivo.toStdString();
            // Only a text confrontation without a start date promises a block for each day with
            // findings; CSV and JSON print no blocks to look for.
            if (l.contains(" confrontar ") && !l.contains("--de ") && !l.contains("--formato"))
                completos_.insert(arquivo.toStdString());
        }
        // An empty serial switches off the checks that depend on the context, so outputs about
        // other printers pass through unjudged.
        if (!DoDemo(Q(serie_))) serie_.clear();
        // The command line's default rule.
        if (regra_.empty()) regra_ = "Arredondamento";
        correcao_ = false;
        // A forced correction writes each difference whole into the first row that qualifies,
        // wherever the generator seeded it.
        forcada_ = l.contains("--forcar");
    }

    // The `periodo` text table: each printer-day's CRZ, range, rule shown, differences, situation and
    // missing coupons; a closed day, a day whose reduction never reached the database.
    bool Periodo(const QString& l) {
        // The groups are serial, date, CRZ, first and last COO, rule shown, automatic rule, the
        // five differences, the situation, and whatever follows it. The serial must be exactly 20
        // characters wide.
        static const QRegularExpression dia = Expressao(
            R"(^(\S{20}) (\d\d/\d\d/\d{4}) +(\d+) (\d+)-(\d+) +(Arredondamento|Truncamento) \(auto: ([^)]+)\) +(\S+) +(\S+) +(\S+) +(\S+) +(\S+) +(confere|diverge)(?: +(.*))?$)");
        static const QRegularExpression semDia = Expressao(R"(^(\S{20}) (\d\d/\d\d/\d{4}) +(fechado|sem redução)$)");
        // Rows without figures are recorded in `periodo_` too, otherwise `Fim` would report those
        // printer-days as absent from the listing.
        if (const auto m = semDia.match(l); m.hasMatch() && DoDemo(m.captured(1))) {
            const std::string serie = m.captured(1).toStdString(), data = Iso(m.captured(2));
            if (m.captured(3) == "fechado") {
                EXPECT_NE(std::find(M.fechados.begin(), M.fechados.end(), data), M.fechados.end());
            } else {
                EXPECT_FALSE(M.Dia(serie, data).reducaoNoBanco);
            }
            periodo_.insert({serie, data});
            ++conferidas_;
            return true;
        }
        const auto m = dia.match(l);
        if (!m.hasMatch() || !DoDemo(m.captured(1))) return false;
        const DiaDoDemo& d = M.Dia(m.captured(1).toStdString(), Iso(m.captured(2)));
        const std::string regra = m.captured(6).toStdString();
        // The differences and the situation are judged under the rule that the row itself shows,
        // as the same day can agree under one rule and diverge under the other.
        const FiltrarNoDemo& f = d.Por(regra);
        EXPECT_EQ(m.captured(3).toInt(), d.crz);
        EXPECT_EQ(m.captured(4).toInt(), d.cooInicial);
        EXPECT_EQ(m.captured(5).toInt(), d.cooFinal);
        EXPECT_EQ(QStringList({m.captured(8), m.captured(9), m.captured(10), m.captured(11), m.captured(12)}),
                  Janela(f.diferencas));
        EXPECT_EQ(m.captured(13), f.Confere() ? "confere" : "diverge");
        const QString automatico = m.captured(7);
        // The word after "auto:" makes a claim about both rules: "ambas" needs both to agree,
        // "nenhuma" needs neither to. A rule's own name needs the other one to fail, and must be
        // the rule shown in the row.
        if (automatico == "ambas") {
            EXPECT_TRUE(d.Por("Arredondamento").Confere() && d.Por("Truncamento").Confere());
        } else if (automatico.startsWith("nenhuma")) {
            EXPECT_FALSE(d.ConfereEmAlguma());
            EXPECT_EQ(regra, d.regra);  // the printer's likely rule is its own
        } else {
            EXPECT_EQ(automatico.toStdString(), regra);
            EXPECT_FALSE(d.Por(regra == "Arredondamento" ? "Truncamento" : "Arredondamento").Confere());
        }
        const QString resto = m.captured(14);
        // The end of the row is either a note of a missing reduction or a list of missing CCFs.
        // The note must carry the CRZ of the first date in `cobre` for the same printer; the `if`
        // keeps `front()` from being called on an empty list.
        if (const auto faltando = Expressao(R"(redução faltando: CRZ (\d+))").match(resto); faltando.hasMatch()) {
            EXPECT_FALSE(d.cobre.empty());
            if (!d.cobre.empty()) {
                EXPECT_EQ(faltando.captured(1).toInt(), M.Dia(d.serie, d.cobre.front()).crz);
            }
        } else if (!resto.isEmpty()) {
            EXPECT_EQ(resto, CcfsEmTexto(d.CcfsFaltando(), " ", " "));
        }
        periodo_.insert({d.serie, d.data});
        ++conferidas_;
        return true;
    }

    // The period's summary line, by the manifest's days.
    bool Resumo(const QString& l) {
        static const QRegularExpression resumo =
            Expressao(R"(^(\d+) impressora-dias: (\d+) conferem, (\d+) divergem, (\d+) sem redução, (\d+) fechados)");
        const auto m = resumo.match(l);
        if (!m.hasMatch()) return false;
        int conferem = 0, divergem = 0, semReducao = 0;
        // Days without a reduction are taken out first, so they count neither as agreeing nor as
        // diverging. A day agrees if either rule does, whichever one the table shows.
        for (const DiaDoDemo& d : M.dias) {
            if (!d.reducaoNoBanco) ++semReducao;
            else if (d.ConfereEmAlguma()) ++conferem;
            else ++divergem;
        }
        // Closed dates are listed once in the manifest but shown for each printer: 4 closed dates
        // and 2 printers make 8 closed printer-days, which also enter the overall count.
        const int fechados = static_cast<int>(M.fechados.size() * M.impressoras.size());
        EXPECT_EQ(m.captured(1).toInt(), static_cast<int>(M.dias.size()) + fechados);
        EXPECT_EQ(m.captured(2).toInt(), conferem);
        EXPECT_EQ(m.captured(3).toInt(), divergem);
        EXPECT_EQ(m.captured(4).toInt(), semReducao);
        EXPECT_EQ(m.captured(5).toInt(), fechados);
        ++conferidas_;
        return true;
    }

    // One finding of the confrontation, of whichever output, against the day's seeded changes.
    void Achado(const DiaDoDemo& d, const QString& achado, int coo, int ccf, int item, const QString& noArquivo,
                const QString& noBanco, const QString& idItem) {
        // It returns void because the ASSERT macros need that: a finding that wasn't seeded ends
        // this call only, and the caller goes on with the rest of the line. Values must come in
        // with a decimal comma, so JSON callers convert them first.
        SCOPED_TRACE(achado.toStdString());
        if (achado == QString::fromUtf8("redução falta no banco")) {
            EXPECT_FALSE(d.reducaoNoBanco);
        } else if (achado == "cupom falta no banco") {
            // COO and CCF must both match the same lost coupon; a right COO beside a wrong CCF
            // fails.
            const auto c = std::find_if(d.cuponsPerdidos.begin(), d.cuponsPerdidos.end(),
                                        [&](const CupomPerdidoNoDemo& x) { return x.coo == coo && x.ccf == ccf; });
            ASSERT_NE(c, d.cuponsPerdidos.end()) << coo;
            EXPECT_EQ(noArquivo, Duas(c->total));
        } else if (achado == "item falta no banco") {
            const auto i =
                std::find_if(d.itensPerdidos.begin(), d.itensPerdidos.end(), [&](const ItemPerdidoNoDemo& x) {
                    return x.coo == coo && x.ccf == ccf && x.item == item;
                });
            ASSERT_NE(i, d.itensPerdidos.end()) << coo << " " << item;
        } else if (achado == "total guardado do cupom") {
            const auto t = std::find_if(d.totaisGuardados.begin(), d.totaisGuardados.end(),
                                        [&](const TotalGuardadoNoDemo& x) { return x.coo == coo && x.ccf == ccf; });
            ASSERT_NE(t, d.totaisGuardados.end()) << coo;
            EXPECT_EQ(noArquivo, Duas(t->impressora));
            EXPECT_EQ(noBanco, Duas(t->banco));
        } else {
            // Whatever name is left must be a changed column of an item. The search needs COO,
            // CCF, item and column together, since one item may have changes in more than one
            // column.
            const std::string coluna = Coluna(achado);
            ASSERT_FALSE(coluna.empty()) << "a finding the demo does not seed";
            const auto a = std::find_if(d.alteracoes.begin(), d.alteracoes.end(), [&](const AlteracaoNoDemo& x) {
                return x.coo == coo && x.ccf == ccf && x.item == item && x.coluna == coluna;
            });
            ASSERT_NE(a, d.alteracoes.end()) << coo << " " << item;
            EXPECT_EQ(noArquivo, Duas(a->impressora));
            EXPECT_EQ(noBanco, Duas(a->banco));
            // Only CSV and JSON carry the row's id; the text outputs pass it empty and skip this
            // check.
            if (!idItem.isEmpty()) {
                EXPECT_EQ(idItem.toInt(), a->idItem);
            }
        }
    }

    // confrontar's text: a block per reduction, its findings in columns under their names.
    bool ConfrontoCabecalho(const QString& l) {
        static const QRegularExpression impressora = Expressao(R"(^Impressora +(\S+)$)");
        static const QRegularExpression crz = Expressao(
            R"(^CRZ (\d+) +(\d\d/\d\d/\d{4}) +COO (\d+) a (\d+) no arquivo(?:, (\d+) a (\d+) no banco)? +(Arredondamento|Truncamento)$)");
        // The printer's line stands above its blocks and sets the serial for the CRZ lines that
        // follow. A printer outside the demo empties it, so its blocks are never opened.
        if (const auto m = impressora.match(l); m.hasMatch()) {
            serie_ = DoDemo(m.captured(1)) ? m.captured(1).toStdString() : "";
            return true;
        }
        const auto m = crz.match(l);
        if (!m.hasMatch() || serie_.empty()) return false;
        // One block may follow another with no other line between them, so the earlier one is
        // closed here, before `bloco_` and the counters are replaced.
        FecharBloco();
        const DiaDoDemo& d = M.Dia(serie_, Iso(m.captured(2)));
        EXPECT_EQ(m.captured(1).toInt(), d.crz);
        EXPECT_EQ(m.captured(3).toInt(), d.cooInicialNoArquivo);
        EXPECT_EQ(m.captured(4).toInt(), d.cooFinalNoArquivo);
        // The database's range is an optional part of the line; without it only the file's range
        // is checked.
        if (m.hasCaptured(5) && !m.captured(5).isEmpty()) {
            EXPECT_EQ(m.captured(5).toInt(), d.cooInicial);
            EXPECT_EQ(m.captured(6).toInt(), d.cooFinal);
        }
        EXPECT_EQ(m.captured(7).toStdString(), d.regraDaReducao);
        bloco_ = &d;
        blocos_.insert({d.serie, d.data});
        achadosNoBloco_ = guardadosNoBloco_ = 0;
        ++conferidas_;
        return true;
    }

    // A line of a block: the finding's name, up to two blanks, then each value right-aligned to the
    // end of its name in the header (COO, CCF, Item, Arquivo, Banco, VB ... Líquido); a block
    // without findings has no header of its own, and is aligned as the one before it.
    QStringList Colunas(const QString& l) const {
        // Without two blanks in a row `indexOf` gives -1, and the maximum turns it into 2, which
        // leaves the name empty and the cuts within range.
        const qsizetype fimDoNome = std::max<qsizetype>(l.indexOf("  ", 2), 2);
        QStringList c{l.mid(2, fimDoNome - 2).trimmed()};
        qsizetype inicio = fimDoNome;
        for (const qsizetype fim : colunas_) {
            // With column ends at 12 and 18 and a name that stops at 5, the cells are characters 5
            // to 11 and 12 to 17, trimmed. A column that ends within a long name becomes an empty
            // cell, so the list still has one entry for the name and one for each column.
            c << (fim > inicio ? l.mid(inicio, fim - inicio).trimmed() : QString());
            inicio = std::max(inicio, fim);
        }
        return c;
    }

    bool ConfrontoAchado(const QString& l) {
        if (!bloco_) return false;
        const DiaDoDemo& d = *bloco_;
        // The ends are measured on the untrimmed line, so they are the same positions that
        // `Colunas` cuts at. "Achado" itself is skipped, because the name's end is found from each
        // row.
        if (l.trimmed().startsWith("Achado ")) {
            colunas_.clear();
            static const QRegularExpression nome = Expressao(R"(\S+)");
            for (auto i = nome.globalMatch(l); i.hasNext();) {
                const auto m = i.next();
                if (m.captured(0) != "Achado") colunas_ << m.capturedEnd(0);
            }
            return true;
        }
        // Ten columns make eleven cells: the name at 0, then COO, CCF, item, file and database at
        // 1 to 5, and the effects on the five totals at 6 to 10.
        if (colunas_.size() != 10 || !l.startsWith("  ")) return false;
        const QStringList c = Colunas(l);
        const QStringList efeito = c.mid(6, 5);
        // Tells a finding from other indented rows, which are accepted without being counted. The
        // missing reduction belongs to no coupon and has no COO, so the condition below admits it
        // by name.
        bool coo = false;
        c[1].toInt(&coo);
        if (c[0].startsWith(QString::fromUtf8("Diferença de \"Filtrar\""))) {
            EXPECT_EQ(efeito, Janela(d.Por(d.regraDaReducao).diferencas));
        } else if (c[0] == "total guardado do cupom") {
            Achado(d, c[0], c[1].toInt(), c[2].toInt(), 0, c[4], c[5], {});
            // Counted apart from the other findings because `AchadosEsperados` doesn't include
            // stored totals.
            ++guardadosNoBloco_;
        } else if (coo || c[0] == QString::fromUtf8("redução falta no banco")) {
            Achado(d, c[0], c[1].toInt(), c[2].toInt(), c[3].toInt(), c[4], c[5], {});
            // A coupon or item lost moves its whole total into VB.
            const auto i =
                std::find_if(d.itensPerdidos.begin(), d.itensPerdidos.end(), [&](const ItemPerdidoNoDemo& x) {
                    return x.coo == c[1].toInt() && x.item == c[3].toInt();
                });
            const auto p = std::find_if(d.cuponsPerdidos.begin(), d.cuponsPerdidos.end(),
                                        [&](const CupomPerdidoNoDemo& x) { return x.coo == c[1].toInt(); });
            if (c[0] == "item falta no banco" && i != d.itensPerdidos.end()) {
                EXPECT_EQ(efeito[0], Janela(i->total));
            }
            if (c[0] == "cupom falta no banco" && p != d.cuponsPerdidos.end()) {
                EXPECT_EQ(efeito[0], Janela(p->total));
            }
            ++achadosNoBloco_;
        }
        return true;
    }

    void FecharBloco() {
        if (bloco_) {
            // `Achado` proves that each finding shown was seeded; these counts prove the reverse,
            // that none of the seeded ones was left out. Calling this with no block open does
            // nothing, so callers needn't test first.
            EXPECT_EQ(achadosNoBloco_, AchadosEsperados(*bloco_)) << bloco_->serie << " " << bloco_->data;
            EXPECT_EQ(guardadosNoBloco_, bloco_->totaisGuardados.size()) << bloco_->serie << " " << bloco_->data;
        }
        bloco_ = nullptr;
    }

    // The CSV of verificar and periodo (one row per printer-day) and of confrontar (one per finding).
    bool Csv(const QString& l) {
        // A header is only remembered, and isn't counted as a checked output.
        if (l.startsWith("serie;data;crz;")) {
            cabecalhoVerificar_ = l.split(';');
            return true;
        }
        if (l.startsWith("serie;crz;data;nivel;")) {
            cabecalhoConfronto_ = l.split(';');
            return true;
        }
        const QStringList campos = l.split(';');
        // Requiring two fields also keeps a line from matching a header not yet seen, whose list
        // is empty.
        if (campos.size() < 2 || !DoDemo(campos[0])) return false;
        // The number of fields tells which header a row belongs to. Cells are then found by column
        // name, so the order of the columns may change without touching the checks.
        if (campos.size() == cabecalhoVerificar_.size()) {
            const auto campo = [&](const QString& nome) { return campos[cabecalhoVerificar_.indexOf(nome)]; };
            const DiaDoDemo& d = M.Dia(campos[0].toStdString(), campo("data").toStdString());
            const FiltrarNoDemo& f = d.Por(Regra(campo("regra")));
            EXPECT_EQ(campo("crz").toInt(), d.crz);
            EXPECT_EQ(campo("coo_inicial").toInt(), d.cooInicial);
            EXPECT_EQ(campo("coo_final").toInt(), d.cooFinal);
            // Must stay in the order of `CincoTotais`, since `k` picks both the column's prefix
            // and the manifest's figure.
            const char* const totais[] = {"vb", "canc", "desc", "acres", "liquido"};
            for (std::size_t k = 0; k < 5; ++k) {
                EXPECT_EQ(campo(QString(totais[k]) + "_ecf"), Duas(f.ecf[k])) << totais[k];
                EXPECT_EQ(campo(QString(totais[k]) + "_itens"), Duas(f.itens[k])) << totais[k];
                EXPECT_EQ(campo(QString(totais[k]) + "_dif"), Duas(f.diferencas[k])) << totais[k];
                EXPECT_EQ(campo(QString(totais[k]) + "_veredito"), Veredito(f.cores[k])) << totais[k];
            }
            EXPECT_EQ(campo("situacao"), f.Confere() ? "confere" : "diverge");
            ++conferidas_;
            return true;
        }
        if (campos.size() == cabecalhoConfronto_.size()) {
            const auto campo = [&](const char* nome) { return campos[cabecalhoConfronto_.indexOf(nome)]; };
            const DiaDoDemo& d = M.Dia(campos[0].toStdString(), campo("data").toStdString());
            EXPECT_EQ(campo("crz").toInt(), d.crz);
            Achado(d, campo("achado"), campo("coo").toInt(), campo("ccf").toInt(), campo("item").toInt(),
                   campo("arquivo"), campo("banco"), campo("id_item"));
            ++conferidas_;
            return true;
        }
        return false;
    }

    // The JSON of verificar, of corrigir and of confrontar, one document on its line.
    bool Json(const QString& l) {
        if (!l.startsWith("{\"")) return false;
        // Text that isn't valid JSON gives an empty object, which has none of the keys tested
        // below, so the line is passed on as not claimed.
        const QJsonObject j = QJsonDocument::fromJson(l.toUtf8()).object();
        // Puts the five totals into the manifest's order, whatever their order in the document. A
        // missing key gives empty text, which then fails the comparison.
        const auto cinco = [](const QJsonValue& v) {
            QStringList t;
            for (const char* k : {"vb", "canc", "desc", "acres", "liquido"}) t << v.toObject().value(k).toString();
            return t;
        };
        // These two keys together mark the output of confrontar, the only one that covers several
        // days; the other shapes name one printer and one date.
        if (j.contains("arquivo") && j.contains("dias")) {
            const std::string serie = j.value("serie").toString().toStdString();
            if (!DoDemo(Q(serie))) return false;
            for (const QJsonValue& v : j.value("dias").toArray()) {
                const QJsonObject o = v.toObject();
                const DiaDoDemo& d = M.Dia(serie, o.value("data").toString().toStdString());
                SCOPED_TRACE(d.data);
                EXPECT_EQ(o.value("crz").toInt(), d.crz);
                EXPECT_EQ(o.value("faixa_arquivo").toArray(), QJsonArray({d.cooInicialNoArquivo, d.cooFinalNoArquivo}));
                // Without a reduction in the database there is neither a range nor a difference on
                // that side to compare.
                if (d.reducaoNoBanco) {
                    EXPECT_EQ(o.value("faixa_banco").toArray(), QJsonArray({d.cooInicial, d.cooFinal}));
                    EXPECT_EQ(cinco(o.value("diferenca_filtrar")), Duas(d.Por(d.regraDaReducao).diferencas, '.'));
                }
                EXPECT_EQ(o.value("regra").toString().toStdString(), d.regraDaReducao);
                const QJsonArray achados = o.value("achados").toArray(),
                                 guardados = o.value("totais_guardados").toArray();
                // The totals of both lists are compared as well as their entries, so a seeded
                // change that the document omits is noticed.
                EXPECT_EQ(static_cast<std::size_t>(achados.size()), AchadosEsperados(d));
                EXPECT_EQ(static_cast<std::size_t>(guardados.size()), d.totaisGuardados.size());
                for (const QJsonArray& lista : {achados, guardados})
                    for (const QJsonValue& a : lista) {
                        const QJsonObject x = a.toObject();
                        // `Achado` compares with comma text, so "12.50" becomes "12,50" here.
                        const auto ponto = [](const QJsonValue& valor) { return valor.toString().replace('.', ','); };
                        Achado(d, x.value("achado").toString(), x.value("coo").toInt(), x.value("ccf").toInt(),
                               x.value("item").toInt(), ponto(x.value("arquivo")), ponto(x.value("banco")),
                               x.value("id_item").isNull() ? QString() : QString::number(x.value("id_item").toInt()));
                    }
            }
            ++conferidas_;
            return true;
        }
        if (!j.contains("serie") || !j.contains("ecf") || !DoDemo(j.value("serie").toString())) return false;
        const DiaDoDemo& d = M.Dia(j.value("serie").toString().toStdString(), j.value("data").toString().toStdString());
        const FiltrarNoDemo& f = d.Por(Regra(j.value("regra").toString()));
        EXPECT_EQ(cinco(j.value("ecf")), Duas(f.ecf, '.'));
        // The key "antes" marks a correction, whose figures before the writes must be the
        // manifest's item totals. Without it the document is a verification and carries the
        // reduction's numbers, differences and verdicts.
        if (j.contains("antes")) {
            EXPECT_EQ(cinco(j.value("antes")), Duas(f.itens, '.'));
        } else {
            EXPECT_EQ(j.value("crz").toInt(), d.crz);
            EXPECT_EQ(j.value("coo_inicial").toInt(), d.cooInicial);
            EXPECT_EQ(j.value("coo_final").toInt(), d.cooFinal);
            EXPECT_EQ(cinco(j.value("itens")), Duas(f.itens, '.'));
            EXPECT_EQ(cinco(j.value("dif")), Duas(f.diferencas, '.'));
            QStringList vereditos;
            for (const std::string& c : f.cores) vereditos << Veredito(c);
            EXPECT_EQ(cinco(j.value("veredito")), vereditos);
            const QJsonArray ccfs = j.value("ccf_faltando").toArray();
            if (!ccfs.isEmpty()) {
                QJsonArray esperados;
                for (int c : d.CcfsFaltando()) esperados.append(c);
                EXPECT_EQ(ccfs, esperados);
            }
        }
        ++conferidas_;
        return true;
    }

    // corrigir's text: the causes, the writes and the totals of the printer-day it names.
    bool Correcao(const QString& l) {
        static const QRegularExpression cabecalho =
            Expressao(R"(^Correção do ECF (\S+) em (\d\d/\d\d/\d{4}) \((\w+)\))");
        static const QRegularExpression preco =
            Expressao(R"(^ +Item (\d+): (\S+) → (\S+), o preço habitual do produto (\d+))");
        static const QRegularExpression escrita =
            Expressao(R"(^(\d+) +(\d+) +(\d+) +(preço unitário|acréscimo|desconto) +(\S+) → (\S+) +(\S+)$)");
        static const QRegularExpression total =
            Expressao(R"(^(VB|Cancelamentos|Descontos|Acréscimos|Líquido) +(\S+) +(\S+) +(\S+)$)");
        static const QRegularExpression cupons =
            Expressao(R"(^ +(VB|Líquido): (\S+) são dos cupons CCF (.+), que faltam na base)");
        static const QRegularExpression guardado =
            Expressao(R"(cupom COO (\d+): total guardado do cupom (\S+) no arquivo, (\S+) no banco)");
        static const QRegularExpression perdido = Expressao(R"(^Falta no banco o cupom COO (\d+) \(CCF (\d+)\))");
        // The heading replaces the context left by the command, so that the lines below it are
        // judged by the day and rule it names. It isn't counted, because it compares no figure.
        if (const auto m = cabecalho.match(l); m.hasMatch()) {
            if (!DoDemo(m.captured(1))) return false;
            serie_ = m.captured(1).toStdString();
            data_ = Iso(m.captured(2));
            regra_ = m.captured(3).toStdString();
            correcao_ = true;
            return true;
        }
        const DiaDoDemo* d = Dia();
        if (!d) return false;
        // These lines name the row by its id, so that alone finds the change; null means that no
        // change was seeded there.
        const auto alteracao = [&](int idItem) {
            const auto a = std::find_if(d->alteracoes.begin(), d->alteracoes.end(),
                                        [&](const AlteracaoNoDemo& x) { return x.idItem == idItem; });
            return a == d->alteracoes.end() ? nullptr : &*a;
        };
        if (const auto m = preco.match(l); m.hasMatch()) {
            const AlteracaoNoDemo* a = alteracao(m.captured(1).toInt());
            // This function returns bool, so it can't use ASSERT; EXPECT reports the missing
            // change and the early return avoids the null pointer.
            EXPECT_NE(a, nullptr);
            if (!a) return true;
            EXPECT_EQ(a->coluna, "valUn");
            // The arrow goes from the value in the database to the one the printer recorded.
            EXPECT_EQ(m.captured(2), Janela(a->banco));
            EXPECT_EQ(m.captured(3), Janela(a->impressora));
            EXPECT_EQ(m.captured(4).toInt(), a->idProduto);
            return Visto();
        }
        // The writes of a forced correction needn't fall on the seeded rows, so they aren't held
        // against the manifest.
        if (const auto m = escrita.match(l); m.hasMatch() && correcao_ && !forcada_) {
            const AlteracaoNoDemo* a = alteracao(m.captured(1).toInt());
            EXPECT_NE(a, nullptr);
            if (!a) return true;
            EXPECT_EQ(m.captured(2).toInt(), a->ccf);
            EXPECT_EQ(m.captured(3).toInt(), a->coo);
            EXPECT_EQ(Coluna(m.captured(4)), a->coluna);
            EXPECT_EQ(m.captured(5), Janela(a->banco));
            EXPECT_EQ(m.captured(6), Janela(a->impressora));
            return Visto();
        }
        if (const auto m = total.match(l); m.hasMatch() && correcao_) {
            // The names must be the same as the pattern's alternatives, and in the order of
            // `CincoTotais`: "Descontos" gives 2, which picks the discounts.
            const QStringList nomes = {"VB", "Cancelamentos", "Descontos", QString::fromUtf8("Acréscimos"),
                                       QString::fromUtf8("Líquido")};
            const auto k = static_cast<std::size_t>(nomes.indexOf(m.captured(1)));
            const FiltrarNoDemo& f = d->Por(regra_);
            EXPECT_EQ(m.captured(2), Janela(f.ecf[k]));
            EXPECT_EQ(m.captured(3), Janela(f.itens[k]));
            return Visto();
        }
        if (const auto m = cupons.match(l); m.hasMatch()) {
            const FiltrarNoDemo& f = d->Por(regra_);
            // The missing coupons must explain the whole difference of the total named, VB at
            // index 0 or net at index 4.
            EXPECT_EQ(m.captured(2), Duas(f.diferencas[m.captured(1) == "VB" ? 0 : 4]));
            EXPECT_EQ(m.captured(3), CcfsEmTexto(d->CcfsFaltando(), ", ", " e "));
            return Visto();
        }
        if (const auto m = guardado.match(l); m.hasMatch()) {
            Achado(*d, "total guardado do cupom", m.captured(1).toInt(),
                   [&] {
                       const auto t =
                           std::find_if(d->totaisGuardados.begin(), d->totaisGuardados.end(),
                                        [&](const TotalGuardadoNoDemo& x) { return x.coo == m.captured(1).toInt(); });
                       return t == d->totaisGuardados.end() ? 0 : t->ccf;
                   }(),
                   0, m.captured(2), m.captured(3), {});
            return Visto();
        }
        if (const auto m = perdido.match(l); m.hasMatch()) {
            Achado(*d, "cupom falta no banco", m.captured(1).toInt(), m.captured(2).toInt(), 0,
                   Duas(std::find_if(d->cuponsPerdidos.begin(), d->cuponsPerdidos.end(),
                                     [&](const CupomPerdidoNoDemo& x) { return x.coo == m.captured(1).toInt(); })
                            ->total),
                   {}, {});
            return Visto();
        }
        return false;
    }

    // verificar's text: the reduction, the rule, each total's three values and verdict, and the
    // first lines of the details.
    bool Verificar(const QString& l) {
        static const QRegularExpression reducao = Expressao(R"(^(?:Redução +|.*, )CRZ (\d+), COO (\d+) a (\d+)$)");
        static const QRegularExpression regra = Expressao(R"(^Regra +(Arredondamento|Truncamento)$)");
        static const QRegularExpression total = Expressao(
            R"(^(VB|Canc\.|Desc\.|Acrés\.|Líquido) +(\S+) +(\S+) +(\S+)  (igual|os itens somam mais que a redução|os itens somam menos que a redução)$)");
        static const QRegularExpression totais = Expressao(
            R"(^(Redução|Itens): +VB (\S+), Cancelamentos (\S+), Descontos (\S+), Acréscimos (\S+), Líquido (\S+)$)");
        const DiaDoDemo* d = Dia();
        if (!d) return false;
        // Without a day in the context these lines can't be judged, so the test for it comes
        // first.
        if (const auto m = reducao.match(l); m.hasMatch()) {
            EXPECT_EQ(m.captured(1).toInt(), d->crz);
            EXPECT_EQ(m.captured(2).toInt(), d->cooInicial);
            EXPECT_EQ(m.captured(3).toInt(), d->cooFinal);
            return Visto();
        }
        if (const auto m = regra.match(l); m.hasMatch()) {
            // The rule printed here governs the totals that come after it, in place of the one
            // taken from the command line.
            regra_ = m.captured(1).toStdString();
            return Visto();
        }
        if (const auto m = total.match(l); m.hasMatch()) {
            const QStringList nomes = {"VB", "Canc.", "Desc.", QString::fromUtf8("Acrés."),
                                       QString::fromUtf8("Líquido")};
            const auto k = static_cast<std::size_t>(nomes.indexOf(m.captured(1)));
            const FiltrarNoDemo& f = d->Por(regra_);
            EXPECT_EQ(m.captured(2), Janela(f.ecf[k]));
            EXPECT_EQ(m.captured(3), Janela(f.itens[k]));
            EXPECT_EQ(m.captured(4), Janela(f.diferencas[k]));
            // The verdict is in words here, where CSV and JSON use the short forms of `Veredito`,
            // but both come from the same colour.
            const std::string& cor = f.cores[k];
            EXPECT_EQ(m.captured(5), QString::fromUtf8(cor == "verde"     ? "igual"
                                                       : cor == "amarelo" ? "os itens somam mais que a redução"
                                                                          : "os itens somam menos que a redução"));
            return Visto();
        }
        if (const auto m = totais.match(l); m.hasMatch()) {
            const FiltrarNoDemo& f = d->Por(regra_);
            // The detail lines use two decimals, unlike the table above them, so the same figures
            // go through `Duas` and not `Janela`.
            EXPECT_EQ(QStringList({m.captured(2), m.captured(3), m.captured(4), m.captured(5), m.captured(6)}),
                      Duas(m.captured(1) == "Itens" ? f.itens : f.ecf));
            return Visto();
        }
        return false;
    }

    bool Visto() {
        // Returns true so that a parser can count a line and claim it in one statement.
        ++conferidas_;
        return true;
    }

    std::string arquivo_;
    int numero_ = 0, conferidas_ = 0;
    // The context of the current output. An empty serial means no printer of the demo, and the
    // date is kept as "aaaa-mm-dd".
    std::string serie_, data_, regra_;
    bool correcao_ = false, forcada_ = false;
    QStringList cabecalhoVerificar_, cabecalhoConfronto_;
    // Pairs of serial and ISO date gathered over the whole file; unlike the context, they outlive
    // each command, because `Fim` needs them.
    std::set<std::pair<std::string, std::string>> periodo_, blocos_;
    std::set<std::string> completos_;
    // Null while no block is open, which is how `ConfrontoAchado` knows that an indented line
    // isn't a finding.
    const DiaDoDemo* bloco_ = nullptr;
    // Where each column of the last findings header ends; kept from block to block until the next
    // command.
    QList<qsizetype> colunas_;
    std::size_t achadosNoBloco_ = 0, guardadosNoBloco_ = 0;
};

// The lines of the file's outputs of the demo checked.
int ConferirSaidasDoDemo(const std::string& arquivo) {
    SCOPED_TRACE(arquivo);
    Conferencia c(arquivo);
    // One object serves the whole file, so that context and gathered days carry over from line to
    // line; `Fim` may only follow the last one.
    for (const QString& l : QString::fromStdString(ArquivoDoProjeto(arquivo)).split('\n')) c.Linha(l);
    c.Fim();
    return c.Conferidas();
}

// The outputs of README.md, of the file that holds the section on the demo, if another, and of
// every page of the technician's manual, which shows the command line's outputs by task.
TEST(DemoLeiaMe, SaidasMostradasBatemComOManifesto) {
    // A set, so a README that itself holds the demo section is checked once.
    std::set<std::string> arquivos = {"README.md"};
    if (const std::string secao = ArquivoComASecao("The demo database"); !secao.empty()) arquivos.insert(secao);
    for (const auto& e : std::filesystem::directory_iterator(CaminhoNoProjeto("docs/manual")))
        if (e.is_regular_file() && e.path().extension() == ".md")
            arquivos.insert(std::filesystem::relative(e.path(), CaminhoNoProjeto("")).string());
    int conferidas = 0;
    for (const std::string& a : arquivos) conferidas += ConferirSaidasDoDemo(a);
    // Lines that match no pattern are ignored, so without this the test would pass even if the
    // patterns matched nothing. The sum covers all the files, and a single page may well show no
    // output.
    EXPECT_GT(conferidas, 0) << "no output of the demo";
}

}  // namespace
