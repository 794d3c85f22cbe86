/*
 * Writes the report of a period as CSV, JSON, PDF or XLSX, all from the same read-only
 * RelatorioDoPeriodo. CSV and JSON are built whole in memory and written by Gravar; the PDF is
 * first measured and split into pages, then drawn; the workbook is filled cell by cell and reaches
 * the disk when it is closed. The printer's file's column exists only when r.arquivo is not empty,
 * and its texts are matched to r.dias by index, so both must keep the same order. Write failures
 * that are detected leave as an Erro through FalhaAoGravar.
 */
#include "Exportar.h"

#include <algorithm>
#include <clocale>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <locale.h>
#include <xlsxwriter.h>

#include "Cores.h"
#include "Erro.h"
#include "ModeloPeriodo.h"
#include "Relatorio.h"

namespace {

[[noreturn]] void FalhaAoGravar(const QString& caminho, const QString& motivo) {
    // Both texts go in with one call of arg: with two calls in a row, a path containing "%2" would
    // have the reason put inside it.
    throw Erro(QString::fromUtf8("Não foi possível gravar %1: %2").arg(caminho, motivo).toStdString());
}

QString Titulo() { return QString::fromUtf8("Verificação do período"); }

QString TextoDoPeriodo(const RelatorioDoPeriodo& r) {
    return QString::fromUtf8("Período: %1 a %2 · IAT: %3 · Cupons Faltando: %4")
        .arg(r.de.toString("dd/MM/yyyy"), r.ate.toString("dd/MM/yyyy"), r.iat,
             r.cupons ? QString("sim") : QString::fromUtf8("não"));
}

QString TextoDaConexao(const RelatorioDoPeriodo& r) {
    return QString("Servidor: %1 · Banco: %2").arg(r.servidor, r.banco);
}

// The printer-day of each calendar cell: (serial, Julian day) -> row.
std::map<std::pair<QString, qint64>, const DiaDoPeriodo*> Celulas(std::span<const DiaDoPeriodo> dias) {
    // The values point into `dias`, which must stay alive and unmoved while the map is used. If a
    // printer and day come twice, the later row wins.
    std::map<std::pair<QString, qint64>, const DiaDoPeriodo*> c;
    for (const DiaDoPeriodo& d : dias)
        c[{QString::fromStdString(d.dia.serie), ParaQDate(d.dia.dia).toJulianDay()}] = &d;
    return c;
}

}  // namespace

namespace {

void Gravar(const QString& caminho, const std::string& texto) {
    QFile f(caminho);
    // Opened without the text flag, so the CRLFs of the CSV reach the disk unchanged on any
    // platform.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) FalhaAoGravar(caminho, f.errorString());
    // write may only fill the buffer, so a full disk can show up as late as the flush; both are
    // tested before the file counts as written.
    if (f.write(texto.data(), static_cast<qint64>(texto.size())) != static_cast<qint64>(texto.size()) || !f.flush())
        FalhaAoGravar(caminho, f.errorString());
}

// The text of the column "Arquivo" of the day at `i`; empty without a file.
QString ColunaArquivo(const RelatorioDoPeriodo& r, std::size_t i) { return r.arquivo.value(static_cast<qsizetype>(i)); }

}  // namespace

void ExportarCsv(const QString& caminho, const RelatorioDoPeriodo& r) {
    // A line with one more field before its CRLF.
    const auto comArquivo = [&](std::string linha, const QString& campo) {
        if (r.arquivo.isEmpty()) return linha;
        // The field goes in front of the last two characters: "a;b" and its CRLF with the field x
        // become "a;b;x" and the CRLF. The line must therefore already end in CRLF.
        return linha.insert(linha.size() - 2, ";" + CampoCsv(campo.toStdString()));
    };
    std::string texto = comArquivo(CabecalhoCsv(), "arquivo");
    for (std::size_t i = 0; i < r.dias.size(); ++i) texto += comArquivo(LinhaCsv(r.dias[i]), ColunaArquivo(r, i));
    Gravar(caminho, texto);
}

void ExportarJson(const QString& caminho, const RelatorioDoPeriodo& r) {
    nlohmann::ordered_json j;
    j["dias"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < r.dias.size(); ++i) {
        nlohmann::ordered_json dia = JsonDoDia(r.dias[i]);
        if (!r.arquivo.isEmpty()) {
            const QString a = ColunaArquivo(r, i);
            // A day without a file gets null, not an empty string, while a report without the
            // column has no such key at all.
            dia["arquivo"] = a.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(a.toStdString());
        }
        j["dias"].push_back(std::move(dia));
    }
    j["resumo"] = JsonDoResumo(r.contagem);
    Gravar(caminho, TextoJson(j) + "\n");
}

// ---- PDF ----

namespace {

// The table's columns in print: at a readable size an A4 landscape page holds the differences
// but not all fifteen totals, which the CSV and the workbook carry; the printer's file's column
// where one was confronted.
std::vector<int> ColunasDoPdf(const RelatorioDoPeriodo& r) {
    // The order here is the order across the page. The differences are consecutive columns from
    // cDiferenca on, one for each total.
    std::vector<int> v = {cSerie, cData, cCrz, cCooInicial, cCooFinal, cRegra};
    for (int k = 0; k < kTotais; ++k) v.push_back(cDiferenca + k);
    for (int x : {cSituacao, cCcfFaltando, cErro}) v.push_back(x);
    if (!r.arquivo.isEmpty()) v.push_back(cArquivo);
    return v;
}

// Columns whose texts wrap over several lines; the others are as wide as their widest text.
bool Quebra(int coluna) {
    return coluna == cRegra || coluna == cCcfFaltando || coluna == cSituacao || coluna == cErro || coluna == cArquivo;
}
// Which wrapping columns keep their whole texts first when the page is short: the rule and the
// coupons, then the situation, then the errors, observations and the printer's file's column.
int Prioridade(int coluna) { return coluna == cErro || coluna == cArquivo ? 2 : coluna == cSituacao ? 1 : 0; }

// The report as a flow of bands (title lines, calendar rows, table rows) laid on as many A4
// landscape pages as they need; each page that the table goes on to starts with its header.
class RelatorioPdf {
public:
    // p_ starts painting on the writer right here, and area_ is read from its layout, so page
    // size, margins and resolution must be set before this object is built.
    RelatorioPdf(QPdfWriter& w, const RelatorioDoPeriodo& r) : w_(w), r_(r), p_(&w), colunas_(ColunasDoPdf(r)) {
        area_ = QRectF(w.pageLayout().paintRectPixels(w.resolution()));
        // The painter's origin is already the corner inside the margins, so only the size of the
        // rectangle is kept.
        area_.moveTo(0, 0);
        texto_ = QFont("DejaVu Sans");
        texto_.setPointSizeF(9);
        tabela_ = texto_;
        tabela_.setPointSizeF(8);
        cabecalhoDaTabela_ = tabela_;
        cabecalhoDaTabela_.setBold(true);
        // Two spaces of padding per cell: MedirColunas adds it to the widths, and LinhaDaTabela
        // takes it off again for the text, half on either side. Fonts and margin must be set
        // before the columns are measured.
        margem_ = QFontMetricsF(tabela_, &w_).horizontalAdvance("  ");
        MedirColunas();
    }

    void Desenhar() {
        // These three only append bands to faixas_, and nothing is drawn yet. The pages below keep
        // pointers into that vector, so no band may be added after them.
        Cabecalho();
        Calendario();
        Tabela();
        // Each band on the page where it fits; the pages are known before the first is drawn.
        std::vector<std::vector<std::pair<const Faixa*, double>>> paginas(1);
        double y = 0;
        for (std::size_t i = 0; i < faixas_.size(); ++i) {
            const Faixa& f = faixas_[i];
            const double junto = f.comAProxima && i + 1 < faixas_.size() ? faixas_[i + 1].altura : 0;
            // With the limit at 1000, a band of 30 at 950 would fit, but if it must stay with a
            // next one of 30 it ends at 1010 and both move on. The test of y keeps a band taller
            // than a page from leaving an empty page before it.
            if (y + f.altura + junto > Rodape() && y > 0) {
                paginas.emplace_back();
                y = 0;
                // A table row that opens a page gets the header above it, and the row then starts
                // below the header's height.
                if (f.daTabela) {
                    paginas.back().push_back({&cabecalho_, 0});
                    y = cabecalho_.altura;
                }
            }
            paginas.back().push_back({&f, y});
            y += f.altura;
        }
        for (std::size_t n = 0; n < paginas.size(); ++n) {
            // The writer begins with its first page open, so a new one is asked for only between
            // pages.
            if (n > 0) w_.newPage();
            for (const auto& [f, topo] : paginas[n]) f->desenhar(topo);
            // The bands leave their own font and pen behind, so both are set again for the footer.
            p_.setFont(texto_);
            p_.setPen(Qt::black);
            const QRectF rodape(0, Rodape(), area_.width(), area_.height() - Rodape());
            p_.drawText(rodape, Qt::AlignLeft | Qt::AlignBottom, Titulo() + " · " + r_.banco);
            p_.drawText(rodape, Qt::AlignRight | Qt::AlignBottom,
                        QString::fromUtf8("Página %1 de %2").arg(n + 1).arg(paginas.size()));
        }
    }

private:
    // A band's height is fixed when it is made, and its top is known only when the pages are laid
    // out. `desenhar` runs after the method that made it has returned, so it must own or safely
    // refer to what it uses; the table header's runs once for each page it appears on.
    struct Faixa {
        double altura;
        std::function<void(double topo)> desenhar;
        bool daTabela = false;
        bool comAProxima = false;  // goes to the next page with the band after it
    };

    double Linha(const QFont& f) const { return QFontMetricsF(f, &w_).height(); }
    QString TextoDaLinha(std::size_t dia, int coluna) const {
        return coluna == cArquivo ? ColunaArquivo(r_, dia) : TextoDaCelula(r_.dias[dia], coluna);
    }
    // The lowest point a band may reach: a line and a half is kept free for the footer, so an area
    // 2000 high with lines of 40 leaves 1940.
    double Rodape() const { return area_.height() - Linha(texto_) * 1.5; }

    void Texto(const QFont& f, const QString& t, double altura) {
        // Font and text are captured by value because the drawing comes later. drawText with a
        // point takes the baseline, hence the ascent added to the top of the band.
        faixas_.push_back({altura, [this, f, t](double y) {
                               p_.setFont(f);
                               p_.setPen(Qt::black);
                               p_.drawText(QPointF(0, y + QFontMetricsF(f, &w_).ascent()), t);
                           }});
    }

    void Cabecalho() {
        QFont titulo = texto_;
        titulo.setPointSizeF(14);
        titulo.setBold(true);
        Texto(titulo, Titulo(), Linha(titulo) * 1.4);
        for (const QString& t : {TextoDaConexao(r_), TextoDoPeriodo(r_), r_.resumo}) Texto(texto_, t, Linha(texto_));
        // A band that draws nothing, for a blank line before the calendar.
        faixas_.push_back({Linha(texto_), [](double) {}});
    }

    // The calendar in blocks of as many days as fit across the page, one under the other.
    void Calendario() {
        const QFontMetricsF m(texto_, &w_);
        double rotulo = 0;
        for (const QString& s : r_.series) rotulo = std::max(rotulo, m.horizontalAdvance(s));
        rotulo += m.horizontalAdvance("  ");
        // daysTo leaves out the starting day: from the 1st to the 31st it gives 30, and the period
        // has 31 days.
        const int dias = static_cast<int>(r_.de.daysTo(r_.ate) + 1);
        const double minima = m.horizontalAdvance("000");
        // With 1000 across, labels of 190 and cells of at least 30, 27 days fit, so a month of 31
        // takes blocks of 27 and 4. The minimum of one keeps the division below from zero and the
        // loop moving when not even one cell fits.
        const int porBloco = std::max(1, std::min(dias, static_cast<int>((area_.width() - rotulo) / minima)));
        // Cells stretch to fill the width but only up to 1.4 times the minimum: ten days in those
        // 810 units would be 81 wide each and are held at 42.
        const double largura = std::min((area_.width() - rotulo) / porBloco, minima * 1.4);
        const double altura = Linha(texto_) * 1.3;
        // The rows are drawn after this method returns, so they share ownership of one map instead
        // of copying it for each row. Its pointers lead into r_.dias, which outlives the drawing.
        const auto celulas =
            std::make_shared<const std::map<std::pair<QString, qint64>, const DiaDoPeriodo*>>(Celulas(r_.dias));
        for (int inicio = 0; inicio < dias; inicio += porBloco) {
            const int fim = std::min(dias, inicio + porBloco);
            faixas_.push_back({altura, [=, this](double y) {
                                   p_.setFont(texto_);
                                   p_.setPen(Qt::black);
                                   for (int c = inicio; c < fim; ++c)
                                       p_.drawText(QRectF(rotulo + (c - inicio) * largura, y, largura, altura),
                                                   Qt::AlignCenter,
                                                   QString("%1").arg(r_.de.addDays(c).day(), 2, 10, QChar('0')));
                               }});
            for (const QString& s : r_.series) {
                faixas_.push_back({altura, [=, this](double y) {
                                       p_.setFont(texto_);
                                       p_.setPen(Qt::black);
                                       p_.drawText(QRectF(0, y, rotulo, altura), Qt::AlignLeft | Qt::AlignVCenter, s);
                                       for (int c = inicio; c < fim; ++c) {
                                           // A printer without a row on that day has no entry, and
                                           // Celula is given a null pointer for it.
                                           const auto achado = celulas->find({s, r_.de.addDays(c).toJulianDay()});
                                           const CelulaDoCalendario cel =
                                               Celula(achado == celulas->end() ? nullptr : achado->second);
                                           const QRectF caixa(rotulo + (c - inicio) * largura, y, largura, altura);
                                           // Only a solid fill counts as full: it gets a white
                                           // border and a text colour chosen against it. Patterned
                                           // and unfilled cells keep black text and a border in
                                           // clSemReducao, since the page's white shows through.
                                           const bool cheia = cel.fundo.isValid() && cel.padrao == Qt::SolidPattern;
                                           if (cel.fundo.isValid()) p_.fillRect(caixa, cel.Pincel());
                                           p_.setPen(QPen(cheia ? QColor(Qt::white) : clSemReducao, 0));
                                           p_.drawRect(caixa);
                                           p_.setPen(cheia ? CorDoTextoSobre(cel.fundo) : QColor(Qt::black));
                                           p_.drawText(caixa, Qt::AlignCenter, cel.marca);
                                       }
                                   }});
            }
            faixas_.push_back({altura * 0.5, [](double) {}});
        }
        // The legend wraps at the page's width.
        const QRectF legenda = m.boundingRect(QRectF(0, 0, area_.width(), 1e6), Qt::TextWordWrap, TextoDaLegenda());
        // The height was measured with the same font, width and word wrap as the drawing uses; a
        // change to one of them must be made in both, or the legend runs into the table.
        faixas_.push_back({legenda.height() + Linha(texto_), [this](double y) {
                               p_.setFont(texto_);
                               p_.setPen(Qt::black);
                               p_.drawText(QRectF(0, y, area_.width(), area_.height() - y),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, TextoDaLegenda());
                           }});
    }

    // Fixed columns as wide as their widest text; the wrapping ones share what is left, never
    // narrower than their longest word.
    void MedirColunas() {
        // Measured against the writer, not the screen, so the widths are in the same units as
        // area_.
        const QFontMetricsF m(tabela_, &w_), mc(cabecalhoDaTabela_, &w_);
        const auto maiorPalavra = [](const QFontMetricsF& f, const QString& t) {
            double l = 0;
            for (const QString& p : t.split(' ', Qt::SkipEmptyParts)) l = std::max(l, f.horizontalAdvance(p));
            return l;
        };
        const std::vector<int>& colunas = colunas_;
        larguras_.assign(colunas.size(), 0);
        // `inteira` is the width with nothing wrapped, `minima` the narrowest one allowed; both
        // cover the title and all the days.
        std::vector<double> inteira(colunas.size(), 0), minima(colunas.size(), 0);
        double fixas = 0;
        for (std::size_t i = 0; i < colunas.size(); ++i) {
            const int c = colunas[i];
            minima[i] = maiorPalavra(mc, TituloDaColuna(c));
            inteira[i] = mc.horizontalAdvance(TituloDaColuna(c));
            for (std::size_t n = 0; n < r_.dias.size(); ++n) {
                const QString t = TextoDaLinha(n, c);
                inteira[i] = std::max(inteira[i], m.horizontalAdvance(t));
                // Errors wrap anywhere: a long word of the server's text never widens its column.
                if (c != cErro)
                    minima[i] = std::max(minima[i], Quebra(c) ? maiorPalavra(m, t) : m.horizontalAdvance(t));
            }
            inteira[i] += margem_;
            minima[i] += margem_;
            // For a fixed column the minimum is its widest cell or its title's longest word,
            // whichever is larger. A long title of several words therefore wraps in the header
            // instead of widening the column.
            if (!Quebra(colunas[i])) {
                larguras_[i] = minima[i];
                fixas += minima[i];
            }
        }
        // What is left of the page goes to the wrapping columns by priority, the narrowest of one
        // priority first, each column of it an equal share of what the later ones leave beyond their
        // narrowest and no more than its whole text: one long text never squeezes the others.
        double resto = std::max(0.0, area_.width() - fixas);
        std::vector<std::size_t> quebram;
        for (std::size_t i = 0; i < colunas.size(); ++i)
            if (Quebra(colunas[i])) quebram.push_back(i);
        // Narrowest first within a priority, so that what a short column leaves of its share goes
        // to the longer ones after it.
        std::sort(quebram.begin(), quebram.end(), [&](std::size_t a, std::size_t b) {
            return std::pair(Prioridade(colunas[a]), inteira[a]) < std::pair(Prioridade(colunas[b]), inteira[b]);
        });
        for (std::size_t n = 0; n < quebram.size(); ++n) {
            const std::size_t i = quebram[n];
            double depois = 0;
            std::size_t iguais = 1;
            for (std::size_t k = n + 1; k < quebram.size(); ++k) {
                if (Prioridade(colunas[quebram[k]]) == Prioridade(colunas[i])) ++iguais;
                else depois += minima[quebram[k]];
            }
            // Say 1000 is left for two columns of the same priority, with whole widths 200 and
            // 900, and a later one with minimum 100. The first could have (1000 - 100) / 2 = 450
            // and takes 200; the second gets (800 - 100) / 1 = 700; the last keeps its 100.
            const double parte = (resto - depois) / static_cast<double>(iguais);
            // The minimum wins over the share, so the columns may together take more than was
            // left; the rest stops at zero, and the scaling at the end settles the excess.
            larguras_[i] = std::max(minima[i], std::min(inteira[i], parte));
            resto = std::max(0.0, resto - larguras_[i]);
        }
        // Never wider than the page: the widest columns give up what is over.
        double total = 0;
        for (double l : larguras_) total += l;
        // All columns shrink by the same factor: a total of 1200 on a page of 1000 turns a width
        // of 300 into 250. Fixed columns may then be narrower than their texts, which
        // LinhaDaTabela shortens.
        if (total > area_.width())
            for (double& l : larguras_) l *= area_.width() / total;
    }

    int Alinhamento(int coluna) const {
        // Numbers go to the right. The ranges depend on the order of the column constants: from
        // cCrz to cCooFinal, and the totals and differences from cEcf up to just before
        // cCcfFaltando.
        const bool direita = (coluna >= cCrz && coluna <= cCooFinal) || (coluna >= cEcf && coluna < cCcfFaltando);
        const int quebra = coluna == cErro ? Qt::TextWrapAnywhere : Quebra(coluna) ? Qt::TextWordWrap : 0;
        return (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | quebra;
    }

    // The row's texts as drawn: wrapped where the column wraps, shortened with "…" elsewhere.
    Faixa LinhaDaTabela(const QFont& fonte, std::function<QString(int)> texto, std::function<QColor(int)> fundo) {
        const std::vector<int>& colunas = colunas_;
        const QFontMetricsF m(fonte, &w_);
        std::vector<QString> textos;
        // Starts at one line, so a row of empty texts still has a height.
        double altura = m.height();
        for (std::size_t i = 0; i < colunas.size(); ++i) {
            const int c = colunas[i];
            const double largura = larguras_[i] - margem_;
            QString t = texto(c);
            // The bold font marks the header, which wraps in all columns. In the other rows only
            // the wrapping columns add height, and the rest stay on one line.
            if (Quebra(c) || fonte.bold())
                altura =
                    std::max(altura,
                             m.boundingRect(QRectF(0, 0, largura, 1e6), Alinhamento(c) | Qt::TextWordWrap, t).height());
            else t = m.elidedText(t, Qt::ElideRight, largura);
            textos.push_back(t);
        }
        // Room around the text: with lines of 40 this adds 12, of which the drawing leaves 6 above
        // the text and 6 below.
        altura += m.height() * 0.3;
        // The closing true sets daTabela, which makes Desenhar repeat the header when this row
        // opens a page.
        return {altura,
                [=, this](double y) {
                    p_.setFont(fonte);
                    double x = 0;
                    for (std::size_t i = 0; i < colunas.size(); ++i) {
                        const int c = colunas[i];
                        const QRectF caixa(x, y, larguras_[i], altura);
                        const QColor f = fundo(c);
                        if (f.isValid()) p_.fillRect(caixa, f);
                        p_.setPen(f.isValid() ? CorDoTextoSobre(f) : QColor(Qt::black));
                        p_.drawText(caixa.adjusted(margem_ / 2, m.height() * 0.15, -margem_ / 2, 0),
                                    Alinhamento(c) | Qt::TextWordWrap, textos[i]);
                        x += larguras_[i];
                    }
                },
                true};
    }

    void Tabela() {
        cabecalho_ = LinhaDaTabela(
            cabecalhoDaTabela_, [](int c) { return TituloDaColuna(c); }, [](int) { return QColor(220, 220, 220); });
        // Where the table starts, its header stays with its first row.
        Faixa primeiro = cabecalho_;
        // Were this copy marked as part of the table, a page break before it would put cabecalho_
        // on top and print the header twice.
        primeiro.daTabela = false;
        primeiro.comAProxima = true;
        faixas_.push_back(primeiro);
        for (std::size_t n = 0; n < r_.dias.size(); ++n) {
            const DiaDoPeriodo& d = r_.dias[n];
            faixas_.push_back(LinhaDaTabela(
                tabela_, [this, n](int c) { return TextoDaLinha(n, c); },
                [&d](int c) {
                    // An invalid colour means no fill. Only the differences of a day with totals
                    // are coloured, and the offset from cDiferenca is the total's number:
                    // cDiferenca + 2 asks for the verdict of total 2.
                    if (c < cDiferenca || c >= cCcfFaltando || !TemTotais(d)) return QColor();
                    return CorDoVeredito(d.resultado.VereditoDe(static_cast<Total>(c - cDiferenca)));
                }));
        }
    }

    QPdfWriter& w_;
    // Kept by reference, and the bands hold references into it, so the report must stay unchanged
    // until Desenhar returns.
    const RelatorioDoPeriodo& r_;
    QPainter p_;
    std::vector<int> colunas_;
    QRectF area_;
    QFont texto_, tabela_, cabecalhoDaTabela_;
    double margem_ = 0;
    // Parallel to colunas_: larguras_[i] is the width of column colunas_[i], padding included.
    std::vector<double> larguras_;
    std::vector<Faixa> faixas_;
    Faixa cabecalho_;
};

}  // namespace

void ExportarPdf(const QString& caminho, const RelatorioDoPeriodo& r) {
    {
        // A trial open, to have the system's reason for the message before anything is painted. It
        // also empties an existing file, and the inner scope closes it before the writer opens the
        // same path.
        QFile teste(caminho);
        if (!teste.open(QIODevice::WriteOnly | QIODevice::Truncate)) FalhaAoGravar(caminho, teste.errorString());
    }
    QPdfWriter w(caminho);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                QPageLayout::Millimeter));
    // Set before RelatorioPdf reads the area: at 300 dots per inch the 273 mm between the side
    // margins make about 3224 units.
    w.setResolution(300);
    w.setTitle(Titulo());
    w.setCreator("verificaecf");
    // The report is a temporary, so its painter ends the document when this statement is over,
    // while the writer is still alive.
    RelatorioPdf(w, r).Desenhar();
}

// ---- XLSX ----

namespace {

// The workbook's handle; closing it writes the file. Worksheets and formats belong to it.
struct FechaPasta {
    // Runs when an exception leaves ExportarXlsx, and the result of the closing is dropped; on the
    // normal path the handle is released and closed by hand to see the error.
    void operator()(lxw_workbook* w) const { workbook_close(w); }
};
using Pasta = std::unique_ptr<lxw_workbook, FechaPasta>;

// The writer prints numbers with the C runtime's locale, which the window sets to the user's: this
// thread prints them the "C" way while an owner lives.
class NumerosComPonto {
public:
    NumerosComPonto() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)) {
        if (!c_) throw Erro("newlocale: C");
        // uselocale changes the calling thread alone, so the window keeps the user's format. Under
        // a locale with a decimal comma, 1234.5 would go into the sheet as 1234,5, which is not a
        // number there.
        antigo_ = uselocale(c_);
    }
    ~NumerosComPonto() {
        // The old locale goes back first, because one still in use by the thread must not be
        // freed.
        uselocale(antigo_);
        freelocale(c_);
    }
    NumerosComPonto(const NumerosComPonto&) = delete;
    NumerosComPonto& operator=(const NumerosComPonto&) = delete;

private:
    locale_t c_;
    locale_t antigo_ = nullptr;
};

// rgb() carries the opacity in its top byte, and the mask drops it: 0xFFDCDCDC becomes 0xDCDCDC.
lxw_color_t CorXlsx(const QColor& c) { return static_cast<lxw_color_t>(c.rgb() & 0xFFFFFF); }

// The formats shared by the cells of one workbook. The pointers belong to the workbook and are
// dead once it is closed.
class Formatos {
public:
    explicit Formatos(lxw_workbook* w) : w_(w) {
        cabecalho = workbook_add_format(w);
        format_set_bold(cabecalho);
        format_set_bg_color(cabecalho, 0xDCDCDC);
        data = workbook_add_format(w);
        format_set_num_format(data, "dd/mm/yyyy");
        dinheiro = workbook_add_format(w);
        format_set_num_format(dinheiro, "0.00");
    }
    // Money on a verdict's fill, one format per colour.
    lxw_format* Dinheiro(const QColor& fundo) {
        // The first request for a colour puts a null pointer in the map, and `f` refers to that
        // entry, so the assignment below stores the new format. Without this, each coloured cell
        // would add a format of its own to the workbook.
        lxw_format*& f = preenchidos_[fundo.rgb()];
        if (!f) {
            f = workbook_add_format(w_);
            format_set_num_format(f, "0.00");
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, CorXlsx(fundo));
            format_set_font_color(f, CorXlsx(CorDoTextoSobre(fundo)));
        }
        return f;
    }
    lxw_format* cabecalho;
    lxw_format* data;
    lxw_format* dinheiro;

private:
    lxw_workbook* w_;
    std::map<QRgb, lxw_format*> preenchidos_;
};

// An empty text writes no cell at all, not even its format.
void Texto(lxw_worksheet* f, lxw_row_t l, lxw_col_t c, const QString& t, lxw_format* formato = nullptr) {
    if (!t.isEmpty()) worksheet_write_string(f, l, c, t.toUtf8().constData(), formato);
}

}  // namespace

void ExportarXlsx(const QString& caminho, const RelatorioDoPeriodo& r) {
    // Declared before the workbook and so destroyed after it: the numbers are still printed with a
    // point when the closing writes the sheets, even if an exception causes it.
    const NumerosComPonto ponto;
    Pasta pasta(workbook_new(QFile::encodeName(caminho).constData()));
    if (!pasta) FalhaAoGravar(caminho, QString::fromUtf8("sem memória"));
    Formatos formatos(pasta.get());
    lxw_worksheet* dias = workbook_add_worksheet(pasta.get(), "Dias");
    const int colunas = r.arquivo.isEmpty() ? kColunasDoPeriodo : cArquivo + 1;
    for (int c = 0; c < colunas; ++c) Texto(dias, 0, static_cast<lxw_col_t>(c), TituloDaColuna(c), formatos.cabecalho);
    worksheet_freeze_panes(dias, 1, 0);
    worksheet_set_column(dias, cSerie, cSerie, 24, nullptr);
    worksheet_set_column(dias, cData, cData, 11, nullptr);
    worksheet_set_column(dias, cRegra, cRegra, 30, nullptr);
    worksheet_set_column(dias, cEcf, cCcfFaltando - 1, 11, nullptr);
    worksheet_set_column(dias, cCcfFaltando, cSituacao, 14, nullptr);
    worksheet_set_column(dias, cArquivo, cArquivo, 50, nullptr);

    // Row 0 holds the titles, so the day at index i goes to row i + 1.
    lxw_row_t l = 1;
    for (const DiaDoPeriodo& d : r.dias) {
        const Resultado& res = d.resultado;
        Texto(dias, l, cSerie, QString::fromStdString(d.dia.serie));
        const QDate data = ParaQDate(d.dia.dia);
        // Written as a real date with a display format, so that the sheet sorts and filters it by
        // time and not as text.
        lxw_datetime quando = {data.year(), data.month(), data.day(), 0, 0, 0};
        worksheet_write_datetime(dias, l, cData, &quando, formatos.data);
        // Without a reduction these cells stay empty instead of showing zeros that could pass for
        // real numbers.
        if (res.reducao) {
            worksheet_write_number(dias, l, cCrz, res.reducao->crz, nullptr);
            worksheet_write_number(dias, l, cCooInicial, res.Faixa().cooInicial, nullptr);
            worksheet_write_number(dias, l, cCooFinal, res.Faixa().cooFinal, nullptr);
        }
        Texto(dias, l, cRegra, TextoDaCelula(d, cRegra));
        if (TemTotais(d)) {
            // One total fills three columns, one in each group: k = 2 goes to cEcf + 2, cItens + 2
            // and cDiferenca + 2. Only the difference takes the colour of its verdict.
            for (int k = 0; k < kTotais; ++k) {
                const auto t = static_cast<Total>(k);
                worksheet_write_number(dias, l, static_cast<lxw_col_t>(cEcf + k), MoedaParaNumero(res.totaisReducao[t]),
                                       formatos.dinheiro);
                worksheet_write_number(dias, l, static_cast<lxw_col_t>(cItens + k), MoedaParaNumero(res.totaisItens[t]),
                                       formatos.dinheiro);
                worksheet_write_number(dias, l, static_cast<lxw_col_t>(cDiferenca + k),
                                       MoedaParaNumero(res.Diferenca(t)),
                                       formatos.Dinheiro(CorDoVeredito(res.VereditoDe(t))));
            }
        }
        for (int c : {cCcfFaltando, cSituacao, cErro}) Texto(dias, l, static_cast<lxw_col_t>(c), TextoDaCelula(d, c));
        // The row is one ahead of the day's index. In a report without the column the text is
        // empty and nothing is written, so no test is needed.
        Texto(dias, l, cArquivo, ColunaArquivo(r, l - 1));
        ++l;
    }
    // After the loop `l` is one past the last day: three days leave it at 4, and the filter covers
    // rows 0 to 3. With no days there is nothing to filter.
    if (!r.dias.empty()) worksheet_autofilter(dias, 0, 0, l - 1, static_cast<lxw_col_t>(colunas - 1));

    lxw_worksheet* resumo = workbook_add_worksheet(pasta.get(), "Resumo");
    worksheet_set_column(resumo, 0, 0, 110, nullptr);
    lxw_row_t n = 0;
    Texto(resumo, n++, 0, Titulo(), formatos.cabecalho);
    for (const QString& t : {TextoDaConexao(r), TextoDoPeriodo(r), r.resumo, TextoDaLegenda()})
        Texto(resumo, n++, 0, t);

    // This is where the file is written, so a bad path or a full disk shows up only now. The
    // handle is released first because workbook_close frees the workbook even when it fails, and
    // the deleter would close it a second time.
    if (const lxw_error e = workbook_close(pasta.release()); e != LXW_NO_ERROR)
        FalhaAoGravar(caminho, QString::fromUtf8(lxw_strerror(e)));
}
