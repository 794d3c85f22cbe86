#include "Exportar.h"

#include <algorithm>
#include <clocale>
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
    throw Erro(QString::fromUtf8("Não foi possível gravar %1: %2").arg(caminho, motivo).toStdString());
}

QString Titulo() { return QString::fromUtf8("Verificação do período"); }

QString TextoDoPeriodo(const RelatorioDoPeriodo& r) {
    return QString::fromUtf8("Período: %1 a %2 · IAT: %3 · Cupons Faltando: %4")
        .arg(r.de.toString("dd/MM/yyyy"), r.ate.toString("dd/MM/yyyy"), r.iat,
             r.cupons ? QString("sim") : QString::fromUtf8("não"));
}

QString TextoDaConexao(const RelatorioDoPeriodo& r) { return QString("Servidor: %1 · Banco: %2").arg(r.servidor, r.banco); }

QString Legenda() {
    return QString::fromUtf8("Verde: os cinco totais conferem · vermelho: itens abaixo da redução · amarelo: itens "
                             "acima · cinza: sem redução · *: cupons faltando · !: erro");
}

// The printer-day of each calendar cell: (serial, Julian day) -> row.
std::map<std::pair<QString, qint64>, const DiaDoPeriodo*> Celulas(std::span<const DiaDoPeriodo> dias) {
    std::map<std::pair<QString, qint64>, const DiaDoPeriodo*> c;
    for (const DiaDoPeriodo& d : dias) c[{QString::fromStdString(d.dia.serie), ParaQDate(d.dia.dia).toJulianDay()}] = &d;
    return c;
}

}  // namespace

void ExportarCsv(const QString& caminho, std::span<const DiaDoPeriodo> dias) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) FalhaAoGravar(caminho, f.errorString());
    std::string texto = CabecalhoCsv();
    for (const DiaDoPeriodo& d : dias) texto += LinhaCsv(d);
    if (f.write(texto.data(), static_cast<qint64>(texto.size())) != static_cast<qint64>(texto.size()) || !f.flush())
        FalhaAoGravar(caminho, f.errorString());
}

// ---- PDF ----

namespace {

// Draws the report page by page, each with its number of the total.
class RelatorioPdf {
public:
    RelatorioPdf(QPdfWriter& w, const RelatorioDoPeriodo& r) : w_(w), r_(r), p_(&w) {
        area_ = QRectF(w.pageLayout().paintRectPixels(w.resolution()));
        area_.moveTo(0, 0);
        texto_ = QFont("DejaVu Sans");
        texto_.setPointSizeF(9);
        tabela_ = texto_;
        MedirTabela();
    }

    void Desenhar() {
        // The first page holds the header and the calendar above the table; the pages after it,
        // the table only: the rows per page, and so the page count, are known before drawing.
        const double inicioDaTabela = AlturaDoCabecalho() + AlturaDoCalendario();
        std::vector<std::pair<std::size_t, std::size_t>> paginas;
        std::size_t linha = 0;
        double topo = inicioDaTabela;
        do {
            const auto cabem = static_cast<std::size_t>(std::max(1.0, (Rodape() - topo) / alturaDaLinha_ - 1));
            const std::size_t fim = std::min(r_.dias.size(), linha + cabem);
            paginas.push_back({linha, fim});
            linha = fim;
            topo = 0;
        } while (linha < r_.dias.size());

        for (std::size_t n = 0; n < paginas.size(); ++n) {
            if (n > 0) w_.newPage();
            double y = 0;
            if (n == 0) {
                y = DesenharCabecalho();
                y = DesenharCalendario(y);
            }
            DesenharTabela(y, paginas[n].first, paginas[n].second);
            p_.setFont(texto_);
            p_.setPen(Qt::black);
            const QRectF rodape(0, Rodape(), area_.width(), area_.height() - Rodape());
            p_.drawText(rodape, Qt::AlignLeft | Qt::AlignBottom, Titulo() + " · " + r_.banco);
            p_.drawText(rodape, Qt::AlignRight | Qt::AlignBottom,
                        QString::fromUtf8("Página %1 de %2").arg(n + 1).arg(paginas.size()));
        }
    }

private:
    double Linha(const QFont& f) const { return QFontMetricsF(f, &w_).height(); }
    double Rodape() const { return area_.height() - Linha(texto_) * 1.5; }

    double AlturaDoCabecalho() const { return Linha(TituloFonte()) * 1.4 + Linha(texto_) * 4; }
    QFont TituloFonte() const {
        QFont f = texto_;
        f.setPointSizeF(14);
        f.setBold(true);
        return f;
    }

    double DesenharCabecalho() {
        double y = 0;
        p_.setPen(Qt::black);
        p_.setFont(TituloFonte());
        p_.drawText(QPointF(0, y + QFontMetricsF(TituloFonte(), &w_).ascent()), Titulo());
        y += Linha(TituloFonte()) * 1.4;
        p_.setFont(texto_);
        const double a = QFontMetricsF(texto_, &w_).ascent();
        for (const QString& t : {TextoDaConexao(r_), TextoDoPeriodo(r_), r_.resumo}) {
            p_.drawText(QPointF(0, y + a), t);
            y += Linha(texto_);
        }
        return y + Linha(texto_);
    }

    int Dias() const { return static_cast<int>(r_.de.daysTo(r_.ate) + 1); }
    double AlturaDaCelula() const { return Linha(texto_) * 1.3; }
    double AlturaDoCalendario() const {
        return AlturaDaCelula() * static_cast<double>(r_.series.size() + 1) + Linha(texto_) * 2.5;
    }

    double DesenharCalendario(double y) {
        p_.setFont(texto_);
        const QFontMetricsF m(texto_, &w_);
        double rotulo = 0;
        for (const QString& s : r_.series) rotulo = std::max(rotulo, m.horizontalAdvance(s));
        rotulo += m.horizontalAdvance("  ");
        const double largura = std::min((area_.width() - rotulo) / std::max(1, Dias()), m.horizontalAdvance("000") * 1.4);
        const double altura = AlturaDaCelula();
        const auto celulas = Celulas(r_.dias);
        for (int c = 0; c < Dias(); ++c) {
            const QDate d = r_.de.addDays(c);
            p_.drawText(QRectF(rotulo + c * largura, y, largura, altura), Qt::AlignCenter,
                        QString("%1").arg(d.day(), 2, 10, QChar('0')));
        }
        y += altura;
        for (const QString& s : r_.series) {
            p_.setPen(Qt::black);
            p_.drawText(QRectF(0, y, rotulo, altura), Qt::AlignLeft | Qt::AlignVCenter, s);
            for (int c = 0; c < Dias(); ++c) {
                const auto achado = celulas.find({s, r_.de.addDays(c).toJulianDay()});
                const CelulaDoCalendario cel = Celula(achado == celulas.end() ? nullptr : achado->second);
                const QRectF caixa(rotulo + c * largura, y, largura, altura);
                p_.fillRect(caixa, cel.fundo);
                p_.setPen(QPen(Qt::white, 0));
                p_.drawRect(caixa);
                p_.setPen(CorDoTextoSobre(cel.fundo));
                p_.drawText(caixa, Qt::AlignCenter, cel.marca);
            }
            y += altura;
        }
        p_.setPen(Qt::black);
        p_.drawText(QPointF(0, y + Linha(texto_) * 0.5 + m.ascent()), Legenda());
        return y + Linha(texto_) * 2.5;
    }

    // Each column as wide as its widest text; the table's font shrinks until every column fits.
    void MedirTabela() {
        const double espaco = 6;
        for (double tamanho = 7.5; tamanho >= 4; tamanho -= 0.5) {
            tabela_.setPointSizeF(tamanho);
            const QFontMetricsF m(tabela_, &w_);
            larguras_.assign(kColunasDoPeriodo, 0);
            for (int c = 0; c < kColunasDoPeriodo; ++c) {
                larguras_[c] = m.horizontalAdvance(TituloDaColuna(c));
                for (const DiaDoPeriodo& d : r_.dias)
                    larguras_[c] = std::max(larguras_[c], m.horizontalAdvance(TextoDaCelula(d, c)));
                larguras_[c] = std::min(larguras_[c], area_.width() / 6) + m.horizontalAdvance(" ") * espaco / 3;
            }
            double total = 0;
            for (double l : larguras_) total += l;
            if (total <= area_.width()) break;
        }
        alturaDaLinha_ = Linha(tabela_) * 1.25;
    }

    void DesenharTabela(double y, std::size_t de, std::size_t ate) {
        p_.setFont(tabela_);
        const double margem = QFontMetricsF(tabela_, &w_).horizontalAdvance(" ");
        auto desenharLinha = [&](auto texto, auto fundo) {
            double x = 0;
            for (int c = 0; c < kColunasDoPeriodo; ++c) {
                const QRectF caixa(x, y, larguras_[c], alturaDaLinha_);
                const QColor f = fundo(c);
                if (f.isValid()) p_.fillRect(caixa, f);
                p_.setPen(f.isValid() ? CorDoTextoSobre(f) : QColor(Qt::black));
                const bool direita = c >= cCrz && c < cCcfFaltando && c != cRegra;
                const QString t = QFontMetricsF(tabela_, &w_).elidedText(texto(c), Qt::ElideRight, larguras_[c] - margem);
                p_.drawText(caixa.adjusted(margem / 2, 0, -margem / 2, 0),
                            (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, t);
                x += larguras_[c];
            }
            y += alturaDaLinha_;
        };
        desenharLinha([](int c) { return TituloDaColuna(c); }, [](int) { return QColor(220, 220, 220); });
        for (std::size_t i = de; i < ate; ++i) {
            const DiaDoPeriodo& d = r_.dias[i];
            desenharLinha([&d](int c) { return TextoDaCelula(d, c); },
                          [&d](int c) {
                              if (c < cDiferenca || c >= cCcfFaltando || !TemTotais(d)) return QColor();
                              return CorDoVeredito(d.resultado.VereditoDe(static_cast<Total>(c - cDiferenca)));
                          });
        }
    }

    QPdfWriter& w_;
    const RelatorioDoPeriodo& r_;
    QPainter p_;
    QRectF area_;
    QFont texto_, tabela_;
    std::vector<double> larguras_;
    double alturaDaLinha_ = 0;
};

}  // namespace

void ExportarPdf(const QString& caminho, const RelatorioDoPeriodo& r) {
    {
        QFile teste(caminho);
        if (!teste.open(QIODevice::WriteOnly | QIODevice::Truncate)) FalhaAoGravar(caminho, teste.errorString());
    }
    QPdfWriter w(caminho);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                QPageLayout::Millimeter));
    w.setResolution(300);
    w.setTitle(Titulo());
    w.setCreator("verificaecf");
    RelatorioPdf(w, r).Desenhar();
}

// ---- XLSX ----

namespace {

// The workbook's handle; closing it writes the file. Worksheets and formats belong to it.
struct FechaPasta {
    void operator()(lxw_workbook* w) const { workbook_close(w); }
};
using Pasta = std::unique_ptr<lxw_workbook, FechaPasta>;

// The writer prints numbers with the C runtime's locale, which the window sets to the user's: this
// thread prints them the "C" way while an owner lives.
class NumerosComPonto {
public:
    NumerosComPonto() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)) {
        if (!c_) throw Erro("newlocale: C");
        antigo_ = uselocale(c_);
    }
    ~NumerosComPonto() {
        uselocale(antigo_);
        freelocale(c_);
    }
    NumerosComPonto(const NumerosComPonto&) = delete;
    NumerosComPonto& operator=(const NumerosComPonto&) = delete;

private:
    locale_t c_;
    locale_t antigo_ = nullptr;
};

lxw_color_t CorXlsx(const QColor& c) { return static_cast<lxw_color_t>(c.rgb() & 0xFFFFFF); }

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

double Numero(Currency c) { return static_cast<double>(c.Count()) / 10000.0; }

void Texto(lxw_worksheet* f, lxw_row_t l, lxw_col_t c, const QString& t, lxw_format* formato = nullptr) {
    if (!t.isEmpty()) worksheet_write_string(f, l, c, t.toUtf8().constData(), formato);
}

}  // namespace

void ExportarXlsx(const QString& caminho, const RelatorioDoPeriodo& r) {
    const NumerosComPonto ponto;
    Pasta pasta(workbook_new(QFile::encodeName(caminho).constData()));
    if (!pasta) FalhaAoGravar(caminho, QString::fromUtf8("sem memória"));
    Formatos formatos(pasta.get());
    lxw_worksheet* dias = workbook_add_worksheet(pasta.get(), "Dias");
    for (int c = 0; c < kColunasDoPeriodo; ++c)
        Texto(dias, 0, static_cast<lxw_col_t>(c), TituloDaColuna(c), formatos.cabecalho);
    worksheet_freeze_panes(dias, 1, 0);
    worksheet_set_column(dias, cSerie, cSerie, 24, nullptr);
    worksheet_set_column(dias, cData, cData, 11, nullptr);
    worksheet_set_column(dias, cRegra, cRegra, 30, nullptr);
    worksheet_set_column(dias, cEcf, cCcfFaltando - 1, 11, nullptr);
    worksheet_set_column(dias, cCcfFaltando, cSituacao, 14, nullptr);

    lxw_row_t l = 1;
    for (const DiaDoPeriodo& d : r.dias) {
        const Resultado& res = d.resultado;
        Texto(dias, l, cSerie, QString::fromStdString(d.dia.serie));
        const QDate data = ParaQDate(d.dia.dia);
        lxw_datetime quando = {data.year(), data.month(), data.day(), 0, 0, 0};
        worksheet_write_datetime(dias, l, cData, &quando, formatos.data);
        if (res.reducao) {
            worksheet_write_number(dias, l, cCrz, res.reducao->crz, nullptr);
            worksheet_write_number(dias, l, cCooInicial, res.Faixa().cooInicial, nullptr);
            worksheet_write_number(dias, l, cCooFinal, res.Faixa().cooFinal, nullptr);
        }
        Texto(dias, l, cRegra, TextoDaCelula(d, cRegra));
        if (TemTotais(d)) {
            for (int k = 0; k < kTotais; ++k) {
                const auto t = static_cast<Total>(k);
                worksheet_write_number(dias, l, static_cast<lxw_col_t>(cEcf + k), Numero(res.totaisReducao[t]),
                                       formatos.dinheiro);
                worksheet_write_number(dias, l, static_cast<lxw_col_t>(cItens + k), Numero(res.totaisItens[t]),
                                       formatos.dinheiro);
                worksheet_write_number(dias, l, static_cast<lxw_col_t>(cDiferenca + k), Numero(res.Diferenca(t)),
                                       formatos.Dinheiro(CorDoVeredito(res.VereditoDe(t))));
            }
        }
        for (int c : {cCcfFaltando, cSituacao, cErro}) Texto(dias, l, static_cast<lxw_col_t>(c), TextoDaCelula(d, c));
        ++l;
    }
    if (!r.dias.empty()) worksheet_autofilter(dias, 0, 0, l - 1, kColunasDoPeriodo - 1);

    lxw_worksheet* resumo = workbook_add_worksheet(pasta.get(), "Resumo");
    worksheet_set_column(resumo, 0, 0, 110, nullptr);
    lxw_row_t n = 0;
    Texto(resumo, n++, 0, Titulo(), formatos.cabecalho);
    for (const QString& t : {TextoDaConexao(r), TextoDoPeriodo(r), r.resumo, Legenda()}) Texto(resumo, n++, 0, t);

    if (const lxw_error e = workbook_close(pasta.release()); e != LXW_NO_ERROR)
        FalhaAoGravar(caminho, QString::fromUtf8(lxw_strerror(e)));
}
