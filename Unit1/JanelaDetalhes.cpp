/*
 * Shows one already computed set of details as a heading, a list of readings and six tabs of
 * tables, and gives parts of it out as clipboard text or as a CSV file. Mostrar keeps the value in
 * detalhes_ and refills the widgets from it, so a new call replaces what the last one showed.
 * Copiar and ExportarCsv read that same stored value, not the widgets, so neither the sort order
 * nor the selection changes what they give. The coupon tab goes through a model and a sorting
 * proxy; the other five are plain tables filled row by row with text.
 */
#include "JanelaDetalhes.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Caixas.h"
#include "Relatorio.h"
#include "Separador.h"
#include "TextosDosDetalhes.h"
#include "TextosDaCorrecao.h"

namespace {

const QColor kCitado(255, 236, 140);

// Text for display only. Sorting by it would put "10" before "9", so the coupon model hands the
// proxy the count instead.
QString Dinheiro(Currency c) { return QString::fromStdString(DecimalExato(c)); }

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

// The header list fixes the number of columns and the table starts without rows. Linha never adds
// a column, so its cells must come in the order and number of these headers.
QTableWidget* Tabela(const QStringList& colunas, QWidget* pai) {
    auto* t = new QTableWidget(0, static_cast<int>(colunas.size()), pai);
    t->setHorizontalHeaderLabels(colunas);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    return t;
}

// A row of texts; money and numbers right-aligned.
void Linha(QTableWidget* t, const QStringList& celulas, int primeiraNumerica = 0) {
    // The count before the insertion is the index of the new last row.
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < celulas.size(); ++c) {
        auto* item = new QTableWidgetItem(celulas[c]);
        // With primeiraNumerica 5, columns 0 to 4 keep the default alignment and those from 5 on
        // go to the right; with the default 0 the whole row does.
        if (c >= primeiraNumerica) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the item, so nothing here deletes it.
        t->setItem(r, c, item);
    }
}

// One text per total, in index order. NomesDosTotais walks the same indexes, which is what keeps
// amounts under their own headers.
QStringList Cinco(const Totais& t) {
    QStringList l;
    for (int k = 0; k < kTotais; ++k) l << Dinheiro(t[k]);
    return l;
}

QStringList NomesDosTotais() {
    QStringList l;
    for (int k = 0; k < kTotais; ++k) l << QString::fromUtf8(NomeDoTotal(static_cast<Total>(k)));
    return l;
}

// An empty list gives an empty string, so the cell stays blank.
QString ListaDeTotais(const std::vector<Total>& ts) {
    QStringList l;
    for (Total k : ts) l << QString::fromUtf8(NomeDoTotal(k));
    return l.join(", ");
}

}  // namespace

// ---- ModeloCupons ----

void ModeloCupons::Definir(std::vector<CupomDetalhado> cupons) {
    // The reset brackets the swap because the proxy holds a mapping of the old rows; without it
    // the proxy could ask for a row that is gone.
    beginResetModel();
    cupons_ = std::move(cupons);
    endResetModel();
}

int ModeloCupons::rowCount(const QModelIndex& pai) const {
    // A flat table: a valid parent is a cell, and cells have no children.
    return pai.isValid() ? 0 : static_cast<int>(cupons_.size());
}

int ModeloCupons::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : 4 + kTotais; }

QVariant ModeloCupons::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid()) return {};
    // The row is the source's, not the one on screen: the proxy maps its sorted rows back before
    // it calls here.
    const CupomDetalhado& c = cupons_[static_cast<std::size_t>(indice.row())];
    const int coluna = indice.column();
    if (papel == Qt::BackgroundRole) return c.citado ? QVariant(kCitado) : QVariant();
    // Column 2, the state, is the only one of words; the numbers and amounts go to the right.
    if (papel == Qt::TextAlignmentRole)
        return coluna == 2 ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    // Display and sort roles share the switch below. The first four columns answer both with the
    // same value, so CCF 9 sorts before CCF 10 because both are integers.
    if (papel != Qt::DisplayRole && papel != kPapelOrdem) return {};
    switch (coluna) {
        case 0: return static_cast<qlonglong>(c.ccf);
        case 1: return static_cast<qlonglong>(c.coo);
        case 2: return QString::fromStdString(c.estado);
        case 3: return c.itens;
        default: {
            // The totals follow the four fixed columns: column 4 is total 0, column 5 total 1. A
            // new fixed column must change this 4, the one in columnCount and the header list
            // together.
            const Currency v = c.totais[coluna - 4];
            if (papel == kPapelOrdem) return static_cast<qlonglong>(v.Count());
            return Dinheiro(v);
        }
    }
}

QVariant ModeloCupons::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    // Built once, on the first call. value() gives an empty string for a section outside the list
    // instead of failing.
    static const QStringList kColunas = QStringList{"CCF", "COO", "Estado", "Itens"} + NomesDosTotais();
    return kColunas.value(secao);
}

// ---- JanelaDetalhes ----

JanelaDetalhes::JanelaDetalhes(QWidget* pai) : QWidget(pai, Qt::Window) {
    setObjectName("JanelaDetalhes");
    setWindowTitle(QString::fromUtf8("Detalhes da verificação"));
    resize(900, 640);

    lblCabecalho = new QLabel(this);
    lblCabecalho->setObjectName("lblCabecalho");
    auto* rotuloLeituras = new QLabel("Leituras", this);
    lstLeituras = new QListWidget(this);
    lstLeituras->setObjectName("lstLeituras");
    lstLeituras->setWordWrap(true);
    // A reading of all five totals at once names every amount: room for the day's readings whole.
    lstLeituras->setMaximumHeight(fontMetrics().lineSpacing() * 13);

    abas = new QTabWidget(this);
    abas->setObjectName("abas");
    modelo_ = new ModeloCupons(this);
    ordem_ = new QSortFilterProxyModel(this);
    // The view sees only the proxy, so a click on a header reorders the proxy's rows and leaves
    // the model's own order alone.
    ordem_->setSourceModel(modelo_);
    ordem_->setSortRole(ModeloCupons::kPapelOrdem);
    tblCupons = new QTableView(abas);
    tblCupons->setObjectName("tblCupons");
    tblCupons->setModel(ordem_);
    tblCupons->setSortingEnabled(true);
    // Opens by CCF from the lowest. The proxy keeps the column the user picks afterwards, also
    // when Definir resets the model.
    tblCupons->sortByColumn(0, Qt::AscendingOrder);
    tblCupons->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblCupons->verticalHeader()->hide();
    // One line of text a row, so that a day's coupons fit the window.
    tblCupons->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Six fixed columns, the totals, then one more: the rows built in Mostrar follow this layout,
    // and their first right-aligned column, 5, is "Itens".
    tblFora = Tabela(QStringList{"COO", "CCF", "Tipo", "Estado", "Motivo", "Itens"} + NomesDosTotais() +
                         QStringList{"Contado, conferiria"},
                     abas);
    tblFora->setObjectName("tblFora");
    tblFaltando =
        Tabela({"CCF", "Passagem dos itens", "Passagem dos cupons", QString::fromUtf8("Na faixa de COO")}, abas);
    tblFaltando->setObjectName("tblFaltando");
    // The first header is blank because that column holds the name of each row.
    tblOutraRegra = Tabela(QStringList{""} + NomesDosTotais(), abas);
    tblOutraRegra->setObjectName("tblOutraRegra");
    tblSubtotais =
        Tabela({"Item", "CCF", "COO", "Subtotal gravado", "Calculado", QString::fromUtf8("Diferença")}, abas);
    tblSubtotais->setObjectName("tblSubtotais");
    abas->addTab(tblCupons, "Por cupom");
    abas->addTab(tblFora, QString::fromUtf8("Fora da verificação"));
    abas->addTab(tblFaltando, "Cupons faltando");
    abas->addTab(tblOutraRegra, "Outra regra");
    tblPrecos = Tabela(QStringList{"Item", "CCF", "COO", "Produto", "Cancelado", QString::fromUtf8("Preço unitário"),
                                   QString::fromUtf8("Preço habitual"), "De"} +
                           NomesDosTotais(),
                       abas);
    tblPrecos->setObjectName("tblPrecos");
    abas->addTab(tblSubtotais, "Subtotais divergentes");
    abas->addTab(tblPrecos, QString::fromUtf8("Preços fora do padrão"));

    btnCopiar = new QPushButton("Copiar", this);
    btnCopiar->setObjectName("btnCopiar");
    btnExportar = new QPushButton("Exportar CSV", this);
    btnExportar->setObjectName("btnExportar");
    btnFechar = new QPushButton("Fechar", this);
    btnFechar->setObjectName("btnFechar");
    lblArquivo = new QLabel(this);
    lblArquivo->setObjectName("lblArquivo");
    lblArquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long folder never widens the window.
    lblArquivo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnCopiar);
    botoes->addWidget(btnExportar);
    botoes->addWidget(lblArquivo, 1);
    botoes->addWidget(btnFechar);

    auto* coluna = new QVBoxLayout(this);
    coluna->addWidget(lblCabecalho);
    coluna->addWidget(rotuloLeituras);
    coluna->addWidget(lstLeituras);
    coluna->addWidget(abas, 1);
    coluna->addLayout(botoes);

    connect(btnCopiar, &QPushButton::clicked, this, &JanelaDetalhes::Copiar);
    connect(btnExportar, &QPushButton::clicked, this, &JanelaDetalhes::ExportarCsv);
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

void JanelaDetalhes::Mostrar(Detalhes d) {
    // From here on only detalhes_ may be read: d has been moved from.
    detalhes_ = std::move(d);
    const Detalhes& D = detalhes_;
    // The three texts fill %1 to %3 in one call; each later arg fills the lowest number left, so
    // CRZ, first COO and last COO must stay in this order.
    lblCabecalho->setText(QString::fromUtf8("%1 — %2 — %3 — CRZ %4 — COO %5 a %6")
                              .arg(Utf8(D.dia.serie), Utf8(TextoBrasileiro(D.dia.dia)),
                                   QString::fromUtf8(NomeDaRegra(D.regra)))
                              .arg(D.crz)
                              .arg(D.faixa.cooInicial)
                              .arg(D.faixa.cooFinal));

    lstLeituras->clear();
    for (const std::string& l : LeiturasEmTexto(D)) lstLeituras->addItem(Utf8(l));

    // Definir takes its list by value, so the model gets a copy and detalhes_ stays whole for the
    // export.
    modelo_->Definir(D.cupons);
    tblCupons->resizeColumnsToContents();

    // Dropping the rows keeps the headers. Without this a second Mostrar would add its rows below
    // the first ones.
    tblFora->setRowCount(0);
    // A CCF of zero is shown blank, and a null state as "(nulo)", so that it can be told from an
    // empty one.
    for (const DocumentoFora& f : D.fora)
        Linha(tblFora,
              QStringList{QString::number(f.coo), f.ccf ? QString::number(f.ccf) : QString(), Utf8(f.tpNota),
                          f.estado ? Utf8(*f.estado) : QString::fromUtf8("(nulo)"), Utf8(MotivoDeFora(f)),
                          QString::number(f.itens)} +
                  Cinco(f.soma) + QStringList{ListaDeTotais(f.conferiria)},
              5);
    // The sum gets its row only from two documents on; with one it would repeat the row above.
    if (D.fora.size() > 1)
        Linha(tblFora,
              QStringList{"Todos", "", "", "", "", ""} + Cinco(D.somaFora) +
                  QStringList{ListaDeTotais(D.foraConferiria)},
              5);
    tblFora->resizeColumnsToContents();

    tblFaltando->setRowCount(0);
    for (const CupomFaltando& f : D.faltando) {
        // The last case reads f.documento, so it must be set whenever the situation is neither
        // SemItens nor ForaDaBase.
        QString situacao = f.situacao == CupomFaltando::Situacao::SemItens ? QString::fromUtf8("sem itens")
                           : f.situacao == CupomFaltando::Situacao::ForaDaBase
                               ? QString::fromUtf8("não está na base")
                               : QString::fromUtf8("fora da seleção (%1)").arg(Utf8(MotivoDeFora(*f.documento)));
        Linha(tblFaltando, {QString::number(f.ccf), f.passoItens ? "sim" : "", f.passoCupons ? "sim" : "", situacao},
              4);
    }
    tblFaltando->resizeColumnsToContents();

    tblOutraRegra->setRowCount(0);
    // Both are filled by total index, like Cinco, so that the columns of the five rows below line
    // up.
    Totais diferencas;
    QStringList conferem;
    for (int k = 0; k < kTotais; ++k) {
        diferencas[k] = D.Diferenca(static_cast<Total>(k));
        conferem << (D.ConfereNaOutraRegra(static_cast<Total>(k)) ? "confere" : QString::fromUtf8("não confere"));
    }
    const QString outra = QString::fromUtf8(NomeDaRegra(OutraRegra(D.regra)));
    Linha(tblOutraRegra, QStringList{QString::fromUtf8("Redução")} + Cinco(D.totaisReducao), 1);
    Linha(tblOutraRegra,
          QStringList{QString::fromUtf8("Itens em %1").arg(QString::fromUtf8(NomeDaRegra(D.regra)))} +
              Cinco(D.totaisItens),
          1);
    Linha(tblOutraRegra, QStringList{QString::fromUtf8("Diferença")} + Cinco(diferencas), 1);
    Linha(tblOutraRegra, QStringList{QString::fromUtf8("Itens em %1").arg(outra)} + Cinco(D.totaisOutraRegra), 1);
    Linha(tblOutraRegra, QStringList{QString::fromUtf8("Em %1").arg(outra)} + conferem, 1);
    tblOutraRegra->resizeColumnsToContents();

    tblSubtotais->setRowCount(0);
    for (const SubtotalDivergente& s : D.subtotais)
        Linha(tblSubtotais, {QString::number(s.idItem), QString::number(s.ccf), QString::number(s.coo),
                             Dinheiro(s.subTotal), Dinheiro(s.calculado), Dinheiro(s.Diferenca())});
    tblSubtotais->resizeColumnsToContents();

    // What the usual price would add to each total, in the total's columns.
    tblPrecos->setRowCount(0);
    // The 8 passed below counts the columns before the totals, so the two prices stay left-aligned
    // and only the effects go to the right. "De" tells whether the usual price comes from the same
    // day or from the days before it.
    for (const PrecoForaDoPadrao& p : D.precos)
        Linha(
            tblPrecos,
            QStringList{
                QString::number(p.idItem), QString::number(p.ccf), QString::number(p.coo), QString::number(p.idProduto),
                p.cancelado ? "sim" : "", Dinheiro(p.valUn), Dinheiro(p.habitual.valUn),
                p.habitual.doDia
                    ? QString::fromUtf8("%1 outros itens do dia").arg(p.habitual.linhas)
                    : QString::fromUtf8("%1 itens dos %2 dias anteriores").arg(p.habitual.linhas).arg(kDiasDePrecos)} +
                Cinco(p.efeito),
            8);
    tblPrecos->resizeColumnsToContents();
}

void JanelaDetalhes::Copiar() {
    QStringList linhas;
    for (const std::string& l : LeiturasEmTexto(detalhes_)) linhas << Utf8(l);
    // Each reading ends in a line break, the last one too.
    QGuiApplication::clipboard()->setText(linhas.join('\n') + '\n');
}

void JanelaDetalhes::ExportarCsv() {
    const QString sugestao =
        QString::fromStdString("cupons_" + detalhes_.dia.serie + "_" + TextoIso(detalhes_.dia.dia) + ".csv");
    const QString caminho = EscolherArquivoParaSalvar("Exportar CSV", sugestao, "CSV (*.csv)");
    // A cancelled dialog leaves the path of the previous export on show.
    if (caminho.isEmpty()) return;
    // Cleared before writing, so that a failure does not leave an older path looking like the
    // result of this export.
    lblArquivo->clear();
    QFile arquivo(caminho);
    const std::string csv = CuponsEmCsv(detalhes_);
    // An existing file is emptied first. A write shorter than the text counts as a failure, like a
    // failed open, and without the Text flag the bytes go out as CuponsEmCsv built them.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size())) {
        MostrarErro(QString::fromUtf8("Não foi possível gravar %1: %2").arg(caminho, arquivo.errorString()));
        return;
    }
    lblArquivo->setText(TextoDoArquivoSalvo(caminho));
    // The label may be narrower than its text, as its width is ignored by the layout; the tooltip
    // shows the path whole.
    lblArquivo->setToolTip(lblArquivo->text());
}
