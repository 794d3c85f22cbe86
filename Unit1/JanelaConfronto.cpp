#include "JanelaConfronto.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "CaixaDeConexoes.h"
#include "Caixas.h"
#include "DescricaoDaBase.h"
#include "TextosDaDescricao.h"
#include "Erro.h"
#include "JanelaPeriodo.h"
#include "Relatorio.h"
#include "TextosDoConfronto.h"
#include "Unit1.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QTableView* Tabela(QWidget* pai, const char* nome, QSortFilterProxyModel& ordem, QAbstractItemModel& modelo) {
    // The view shows the proxy and not the model, so once sorted or filtered its row numbers
    // differ from the model's. A row must pass through mapToSource before a model is asked for it.
    ordem.setSourceModel(&modelo);
    // Sorting compares this role's values instead of the shown text.
    ordem.setSortRole(kPapelOrdemDoConfronto);
    auto* t = new QTableView(pai);
    t->setObjectName(nome);
    t->setModel(&ordem);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows come in CRZ and COO order until a column is chosen.
    t->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, which is why the indicator was set
    // to no column first.
    t->setSortingEnabled(true);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->verticalHeader()->hide();
    return t;
}

// A table under its title, with `botao` (if any) at the title's right.
QWidget* ComTitulo(QWidget* pai, QLabel* rotulo, QTableView* tabela, QPushButton* botao = nullptr) {
    // The layouts make label, table and button children of this widget, so the splitter moves and
    // sizes them as one.
    auto* w = new QWidget(pai);
    auto* coluna = new QVBoxLayout(w);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    QFont negrito = rotulo->font();
    negrito.setBold(true);
    rotulo->setFont(negrito);
    auto* topo = new QHBoxLayout;
    topo->addWidget(rotulo, 1);
    if (botao) topo->addWidget(botao);
    coluna->addLayout(topo);
    coluna->addWidget(tabela, 1);
    return w;
}

// The findings whose place ("CRZ/COO") starts with `lugar`: the whole place of a coupon, or a
// reduction's "CRZ/"; every one when empty.
void FiltrarPorLugar(QSortFilterProxyModel& ordem, const QString& lugar) {
    ordem.setFilterRegularExpression(lugar.isEmpty()
                                         ? QString()
                                         : "^" + QRegularExpression::escape(lugar) + (lugar.endsWith('/') ? "" : "$"));
}

// "3 reduções confrontadas: 2 conferem, 1 com diferenças; 9 achados.", then each reduction whose
// findings do not add up to "Filtrar"'s difference, and why.
QString Resumo(const Confronto& c) {
    QStringList naoSomam;
    for (const DiaConfrontado& d : c.dias) {
        if (!d.naoSoma.empty())
            naoSomam << QString::fromUtf8("CRZ %1 (%2): os achados não somam a diferença de \"Filtrar\": %3.")
                            .arg(d.crz)
                            .arg(Q(TextoBrasileiro(d.dia)), Q(TextoDeNaoSomar(d)));
    }
    QString t = Q(ResumoDoConfronto(c));
    if (c.TotaisGuardados()) t += QString::fromUtf8(", em cinza nos cupons (não movem os cinco totais)");
    t += '.';
    if (!naoSomam.isEmpty()) t += '\n' + naoSomam.join('\n');
    for (ColunaOpcional o : c.semColunas)
        t += QString::fromUtf8("\nSem %1.%2: %3.")
                 .arg(QString::fromUtf8(NomeDaColunaOpcional(o).tabela),
                      QString::fromUtf8(NomeDaColunaOpcional(o).coluna), QString::fromUtf8(SemAColuna(o)));
    return t;
}

}  // namespace

JanelaConfronto::JanelaConfronto(TForm1& principal) : QWidget(&principal, Qt::Window), principal_(principal) {
    setObjectName("JanelaConfronto");
    setWindowTitle(QString::fromUtf8("Confronto com o arquivo da impressora"));
    // As every window of the program but the main one: Escape closes it.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    resize(1220, 720);

    btnArquivo = new QPushButton(QString::fromUtf8("&Arquivo da impressora…"), this);
    btnArquivo->setObjectName("btnArquivo");
    edtArquivo = new QLineEdit(this);
    edtArquivo->setObjectName("edtArquivo");
    edtArquivo->setReadOnly(true);
    edtArquivo->setPlaceholderText(QString::fromUtf8("Escolha o arquivo da memória fiscal e da fita-detalhe (MF/MFD)"));
    edtSerie = new QLineEdit(this);
    edtSerie->setObjectName("edtSerie");
    edtSerie->setReadOnly(true);
    edtSerie->setFixedWidth(edtSerie->fontMetrics().horizontalAdvance("DR0911BR000000275349") + 16);
    // Dates typed as in the main window: a day that does not exist is refused, never moved.
    edtDe = new TDateTimePicker(QDate(2000, 1, 1), this);
    edtDe->setObjectName("edtDe");
    edtAte = new TDateTimePicker(QDate(2000, 1, 1), this);
    edtAte->setObjectName("edtAte");
    for (QDateEdit* d : {edtDe, edtAte}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    spnConexoes = NovaCaixaDeConexoes(this);
    btnConfrontar = new QPushButton("C&onfrontar", this);
    btnConfrontar->setObjectName("btnConfrontar");
    btnCancelar = new QPushButton("&Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    btnExportar = new QPushButton(QString::fromUtf8("&Exportar CSV…"), this);
    btnExportar->setObjectName("btnExportar");
    btnCorrigir = new QPushButton("Co&rrigir pelo arquivo", this);
    btnCorrigir->setObjectName("btnCorrigir");
    btnCorrigir->setToolTip(
        QString::fromUtf8("Grava os valores do arquivo (quantidade, valor unitário, desconto, acréscimo, "
                          "cancelamento) nos itens da redução selecionada que diferem, com a prévia de "
                          "\"Corrigir\""));
    btnTodos = new QPushButton(QString::fromUtf8("Mostrar &todos"), this);
    btnTodos->setObjectName("btnTodos");
    btnTodos->setToolTip(QString::fromUtf8("Mostra os cupons e itens de todas as reduções"));
    lblCupons = new QLabel(this);
    lblCupons->setObjectName("lblCupons");
    lblItens = new QLabel(this);
    lblItens->setObjectName("lblItens");

    tblReducoes = Tabela(this, "tblReducoes", ordemReducoes_, reducoes_);
    tblCupons = Tabela(this, "tblCupons", ordemCupons_, cupons_);
    tblItens = Tabela(this, "tblItens", ordemItens_, itens_);
    for (QSortFilterProxyModel* o : {&ordemCupons_, &ordemItens_}) o->setFilterRole(kPapelLugarDoConfronto);
    // The reductions' last column is the text of why "Filtrar" still differs: it takes what is left.
    tblReducoes->horizontalHeader()->setStretchLastSection(true);
    for (QTableView* t : {tblReducoes, tblCupons, tblItens})
        t->setToolTip(QString::fromUtf8("Em destaque, os achados que explicam a diferença de \"Filtrar\"; "
                                        "VB a Líquido: quanto cada um move nela"));

    barProgresso = new QProgressBar(this);
    barProgresso->setObjectName("barProgresso");
    barProgresso->setRange(0, 1);
    barProgresso->setValue(0);
    lblResumo = new QLabel(this);
    lblResumo->setObjectName("lblResumo");
    lblResumo->setWordWrap(true);
    lblResumo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblErro = new QLabel(this);
    lblErro->setObjectName("lblErro");
    lblErro->setWordWrap(true);
    lblErro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblErro->setStyleSheet("color: #c00000");

    auto* arquivo = new QHBoxLayout;
    arquivo->addWidget(btnArquivo);
    arquivo->addWidget(edtArquivo, 1);
    auto* entradas = new QHBoxLayout;
    entradas->addWidget(new QLabel("Impressora", this));
    entradas->addWidget(edtSerie);
    entradas->addWidget(new QLabel("De", this));
    entradas->addWidget(edtDe);
    entradas->addWidget(new QLabel(QString::fromUtf8("Até"), this));
    entradas->addWidget(edtAte);
    auto* rotulo = new QLabel(QString::fromUtf8("Co&nexões"), this);
    rotulo->setBuddy(spnConexoes);
    entradas->addWidget(rotulo);
    entradas->addWidget(spnConexoes);
    entradas->addStretch(1);
    entradas->addWidget(btnConfrontar);
    entradas->addWidget(btnCancelar);
    entradas->addWidget(btnExportar);
    entradas->addWidget(btnCorrigir);

    auto* divisor = new QSplitter(Qt::Vertical, this);
    divisor->addWidget(ComTitulo(this, new QLabel(QString::fromUtf8("Reduções"), this), tblReducoes, btnTodos));
    divisor->addWidget(ComTitulo(this, lblCupons, tblCupons));
    divisor->addWidget(ComTitulo(this, lblItens, tblItens));
    divisor->setSizes({200, 160, 220});

    auto* janela = new QVBoxLayout(this);
    janela->addLayout(arquivo);
    janela->addLayout(entradas);
    janela->addWidget(divisor, 1);
    janela->addWidget(barProgresso);
    janela->addWidget(lblResumo);
    janela->addWidget(lblErro);

    connect(btnArquivo, &QPushButton::clicked, this, &JanelaConfronto::EscolherArquivo);
    connect(btnConfrontar, &QPushButton::clicked, this, &JanelaConfronto::Confrontar);
    connect(btnCancelar, &QPushButton::clicked, this, &JanelaConfronto::Cancelar);
    connect(btnExportar, &QPushButton::clicked, this, &JanelaConfronto::Exportar);
    connect(btnCorrigir, &QPushButton::clicked, this, &JanelaConfronto::CorrigirPeloArquivo);
    connect(btnTodos, &QPushButton::clicked, this, &JanelaConfronto::MostrarTodos);
    connect(tblReducoes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JanelaConfronto::AjustarBotoes);
    connect(tblReducoes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JanelaConfronto::FiltrarCupons);
    connect(tblCupons->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &JanelaConfronto::FiltrarItens);
    connect(edtDe, &QDateEdit::dateChanged, this, &JanelaConfronto::AjustarBotoes);
    connect(edtAte, &QDateEdit::dateChanged, this, &JanelaConfronto::AjustarBotoes);
    connect(&execucao_, &ExecucaoDoConfronto::progresso, this, &JanelaConfronto::MostrarProgresso);
    connect(&execucao_, &ExecucaoDoConfronto::arquivoLido, this, &JanelaConfronto::MostrarArquivo);
    connect(&execucao_, &ExecucaoDoConfronto::pronto, this, &JanelaConfronto::Mostrar);
    connect(&execucao_, &ExecucaoDoConfronto::falhou, this, &JanelaConfronto::Avisar);
    connect(&execucao_, &ExecucaoDoConfronto::terminou, this, &JanelaConfronto::Terminar);
    // A reduction opens in the main window, where "Filtrar" shows its totals.
    connect(tblReducoes, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        const DiaConfrontado* d = reducoes_.Dia(ordemReducoes_.mapToSource(i).row());
        if (!d || !resultado_) return;
        principal_.AbrirDia(Q(resultado_->confronto.serie), ParaQDate(d->dia), d->regra);
        principal_.raise();
        principal_.activateWindow();
    });
    FiltrarCupons();
    AjustarBotoes();
}

JanelaConfronto::~JanelaConfronto() {
    // The models point into the result: they let go of it before it goes.
    MostrarTabelas(nullptr);
}

void JanelaConfronto::EscolherArquivo() {
    if (execucao_.Rodando()) return;
    const QString caminho = EscolherArquivoDaImpressora();
    if (caminho.isEmpty()) return;
    caminho_ = caminho;
    edtArquivo->setText(QDir::toNativeSeparators(caminho));
    // An empty serial keeps "Confrontar" disabled until MostrarArquivo brings the one read from
    // the file.
    edtSerie->clear();
    // The empty filter asks for the whole file, whatever days the date fields still show from an
    // earlier one.
    Iniciar(caminho, {});
}

void JanelaConfronto::Confrontar() {
    if (execucao_.Rodando() || caminho_.isEmpty()) return;
    // Repeats the run on the file already chosen, limited to the serial and the days now in the
    // fields, both ends given.
    FiltroEcf filtro;
    filtro.numeroFabricacao = edtSerie->text().toStdString();
    filtro.de = ParaDia(edtDe->date());
    filtro.ate = ParaDia(edtAte->date());
    Iniciar(caminho_, filtro);
}

void JanelaConfronto::Iniciar(const QString& caminho, const FiltroEcf& filtro) {
    MostrarTabelas(nullptr);
    resultado_.reset();
    FiltrarCupons();
    lblResumo->clear();
    lblErro->clear();
    barProgresso->setRange(0, 0);
    barProgresso->setFormat(QString());
    execucao_.Iniciar(principal_.DadosDosCampos(), caminho, filtro, ConexoesDaCaixa(*spnConexoes));
    AjustarBotoes();
}

// Nothing on screen changes here: the window goes back to rest in Terminar, when the run reports
// its end.
void JanelaConfronto::Cancelar() { execucao_.Cancelar(); }

void JanelaConfronto::MostrarArquivo(const ConfrontoDoArquivo& c) {
    edtSerie->setText(Q(c.identificacao.numeroFabricacao));
    // A file read whole gives the days to choose from; a later run of some of them keeps them.
    if (c.filtro.de || c.filtro.ate || !c.primeiro.isValid()) return;
    // The range goes first, because a date edit does not accept a day outside the range left by an
    // earlier file.
    for (QDateEdit* d : {edtDe, edtAte}) d->setDateRange(c.primeiro, c.ultimo);
    edtDe->setDate(c.primeiro);
    edtAte->setDate(c.ultimo);
}

void JanelaConfronto::Mostrar(const ConfrontoDoArquivo& c) {
    // The assignment below replaces the days the models may still point into, so they are detached
    // first. They are then attached to the copy kept here, not to c, which belongs to the sender.
    MostrarTabelas(nullptr);
    resultado_ = c;
    MostrarTabelas(&resultado_->confronto);
    FiltrarCupons();
    for (QTableView* t : {tblReducoes, tblCupons, tblItens}) t->resizeColumnsToContents();
    lblResumo->setText(Resumo(resultado_->confronto));
}

// The three models share one result and must change together, or a table would keep pointers into
// a result that is gone. Null empties them.
void JanelaConfronto::MostrarTabelas(const Confronto* c) {
    reducoes_.Mostrar(c);
    cupons_.Mostrar(c);
    itens_.Mostrar(c);
}

void JanelaConfronto::MostrarProgresso(const QString& etapa, int feitos, int total) {
    barProgresso->setRange(0, total);
    barProgresso->setValue(feitos);
    // Qt puts the percentage in place of %p, so 3 of 12 reads 25% after the stage's name.
    barProgresso->setFormat(etapa + ": %p%");
}

void JanelaConfronto::Terminar(bool cancelado) {
    barProgresso->setRange(0, 1);
    // The bar fills only if a result was stored. Iniciar emptied resultado_, so after a failure it
    // is still empty and the bar returns to 0. This needs pronto to arrive before terminou.
    barProgresso->setValue(cancelado || !resultado_ ? 0 : 1);
    barProgresso->setFormat(cancelado ? QString("Cancelado") : QString());
    if (cancelado) lblResumo->setText(QString::fromUtf8("Cancelado: nada foi confrontado."));
    AjustarBotoes();
    // Emitted last, so whoever listens finds bar, texts and buttons already settled.
    emit confrontoTerminado();
}

void JanelaConfronto::Avisar(const QString& texto) { lblErro->setText(texto); }

void JanelaConfronto::AjustarBotoes() {
    const bool rodando = execucao_.Rodando();
    btnArquivo->setEnabled(!rodando);
    // A new run needs a file, a serial read from it and days in order; the same day at both ends
    // is accepted.
    btnConfrontar->setEnabled(!rodando && !caminho_.isEmpty() && !edtSerie->text().isEmpty() &&
                              edtDe->date() <= edtAte->date());
    btnCancelar->setEnabled(rodando);
    btnExportar->setEnabled(!rodando && resultado_.has_value());
    const DiaConfrontado* d = Selecionado();
    // The reduction must exist on both sides: the file supplies the values and the database the
    // items to change.
    btnCorrigir->setEnabled(!rodando && d && d->noArquivo && d->noBanco);
    // A coupon can be chosen while no reduction is, and that too is a filter to undo.
    btnTodos->setEnabled(d || tblCupons->currentIndex().isValid());
}

void JanelaConfronto::FiltrarCupons() {
    const DiaConfrontado* d = Selecionado();
    lblCupons->setText(d ? QString::fromUtf8("Cupons da CRZ %1 (%2)").arg(d->crz).arg(Q(TextoBrasileiro(d->dia)))
                         : QString("Cupons"));
    // A reduction chosen shows all its items, whichever coupon was selected before.
    tblCupons->selectionModel()->clearCurrentIndex();
    tblCupons->clearSelection();
    // The coupon was dropped before the filter changes, because hiding the current row would make
    // the selection model move to a neighbour, and that would narrow the items. The final slash
    // keeps CRZ 12 apart from 123.
    FiltrarPorLugar(ordemCupons_, d ? QString("%1/").arg(d->crz) : QString());
    // Called outright, since clearing the current coupon sends its signal only if there was one.
    FiltrarItens();
}

void JanelaConfronto::FiltrarItens() {
    const DiaConfrontado* d = Selecionado();
    const QModelIndex cupom = tblCupons->currentIndex();
    if (cupom.isValid()) {
        // The place is read from the same row under its own role: from "12/345" the title takes
        // the part before the slash, 12, and the filter uses the whole.
        const QString lugar = cupom.siblingAtColumn(aCrz).data(kPapelLugarDoConfronto).toString();
        lblItens->setText(QString::fromUtf8("Itens do cupom COO %1 (CRZ %2)")
                              .arg(cupom.siblingAtColumn(aCoo).data().toString(), lugar.section('/', 0, 0)));
        FiltrarPorLugar(ordemItens_, lugar);
    } else {
        lblItens->setText(d ? QString::fromUtf8("Itens da CRZ %1 (%2)").arg(d->crz).arg(Q(TextoBrasileiro(d->dia)))
                            : QString("Itens"));
        // Without a coupon the filter falls back to the reduction's items, or to all items when no
        // reduction is chosen either.
        FiltrarPorLugar(ordemItens_, d ? QString("%1/").arg(d->crz) : QString());
    }
    AjustarBotoes();
}

void JanelaConfronto::MostrarTodos() {
    for (QTableView* t : {tblCupons, tblReducoes}) {
        // The current row and the selection are separate in Qt. Clearing only the selection would
        // leave the filters in place, because Selecionado reads the current row.
        t->selectionModel()->clearCurrentIndex();
        t->clearSelection();
    }
    FiltrarCupons();
}

// The pointer leads into resultado_, so it is good only until the next run or result. It is null
// when no row is current or there is no result.
const DiaConfrontado* JanelaConfronto::Selecionado() const {
    const QModelIndex i = tblReducoes->currentIndex();
    return i.isValid() && resultado_ ? reducoes_.Dia(ordemReducoes_.mapToSource(i).row()) : nullptr;
}

void JanelaConfronto::CorrigirPeloArquivo() {
    const DiaConfrontado* d = Selecionado();
    if (execucao_.Rodando() || !d || !d->noArquivo || !d->noBanco) return;
    if (principal_.CorrigirPeloArquivo(resultado_->caminho, {resultado_->confronto.serie, d->dia}, d->regra))
        Confrontar();
}

void JanelaConfronto::Exportar() {
    if (!resultado_) return;
    const FiltroEcf& f = resultado_->filtro;
    const QString de = f.de ? ParaQDate(*f.de).toString(Qt::ISODate) : resultado_->primeiro.toString(Qt::ISODate);
    const QString ate = f.ate ? ParaQDate(*f.ate).toString(Qt::ISODate) : resultado_->ultimo.toString(Qt::ISODate);
    QString caminho =
        EscolherArquivoParaSalvar(QString::fromUtf8("Exportar CSV"),
                                  QString("confronto_%1_%2_%3.csv").arg(Q(resultado_->confronto.serie), de, ate),
                                  "CSV (*.csv)");
    if (caminho.isEmpty()) return;
    if (!caminho.endsWith(".csv", Qt::CaseInsensitive)) caminho += ".csv";
    lblErro->clear();
    const std::string texto = CsvDoConfronto(resultado_->confronto);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(texto.data(), static_cast<qint64>(texto.size())) != static_cast<qint64>(texto.size()) ||
        !arquivo.flush()) {
        Avisar(QString::fromUtf8("Não foi possível gravar %1: %2.").arg(caminho, arquivo.errorString()));
        return;
    }
    lblResumo->setText(Resumo(resultado_->confronto) + '\n' + TextoDoArquivoSalvo(caminho));
}

void AbrirJanelaConfronto(TForm1& principal) {
    // There is one such window for each main window. Closing it only hides it, so its file and
    // result are still there when it is opened again.
    auto* janela = principal.findChild<JanelaConfronto*>();
    if (!janela) janela = new JanelaConfronto(principal);
    janela->show();
    janela->raise();
    janela->activateWindow();
}
