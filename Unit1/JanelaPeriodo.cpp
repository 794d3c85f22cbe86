/*
 * Checks a range of days for the ticked printers and shows the outcome in a calendar, a table of
 * days, a summary and a block of notices. A change of dates reloads the printer list through
 * lista_ after a pause; Verificar records the request in contexto_ and conexao_, empties the old
 * results and starts execucao_, whose signals lead to Mostrar, MostrarProgresso and Terminar.
 * Another runner, arquivoEcf_, confronts a printer's file and fills one more column of the same
 * table. Relatorio draws on contexto_, modelo_ and resumo_ rather than on the fields, so a report
 * still describes the last run after the fields have changed.
 */
#include "JanelaPeriodo.h"

#include <exception>

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "CaixaDeConexoes.h"
#include "Caixas.h"
#include "Cores.h"
#include "ModeloConfronto.h"
#include "DadosDeConexao.h"
#include "Relatorio.h"
#include "Unit1.h"

namespace {

// Indexed by the selected item of rgIAT, so the order must match the labels given to that group: 0
// is Automático, 1 Arredondamento, 2 Truncamento.
const ModoIat kModos[] = {ModoIat::Automatico, ModoIat::Arredondamento, ModoIat::Truncamento};

// A cell of the calendar drawn small, as the legend shows it.
QPixmap Amostra(const CelulaDoCalendario& c, const QFont& fonte) {
    QPixmap p(16, 16);
    p.fill(Qt::white);
    QPainter pintor(&p);
    // A cell without a background colour keeps the white of the fill above.
    if (c.fundo.isValid()) pintor.fillRect(p.rect(), c.Pincel());
    pintor.setPen(QColor(160, 160, 160));
    // A one-pixel pen draws the right and bottom edges one pixel past the rectangle; less one each
    // way, the frame stays inside the 16 by 16 picture.
    pintor.drawRect(p.rect().adjusted(0, 0, -1, -1));
    // The text colour is fitted to the background only when the fill is solid; over a pattern or
    // no fill it is black.
    pintor.setPen(c.fundo.isValid() && c.padrao == Qt::SolidPattern ? CorDoTextoSobre(c.fundo) : QColor(Qt::black));
    pintor.setFont(fonte);
    pintor.drawText(p.rect(), Qt::AlignCenter, c.marca);
    return p;
}

}  // namespace

// A child of the main window, which therefore deletes it, while Qt::Window still makes it a window
// of its own. The reference is kept for reading the connection fields and for opening days.
JanelaPeriodo::JanelaPeriodo(TForm1& principal) : QWidget(&principal, Qt::Window), principal_(principal) {
    setObjectName("JanelaPeriodo");
    setWindowTitle(QString::fromUtf8("Verificação do período"));
    // As every window of the program but the main one: Escape closes it.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    resize(1180, 680);

    // The period starts as the whole month of the main window's date: 15/02/2024 gives 01/02/2024
    // to 29/02/2024.
    const QDate dia = principal_.DateTimePicker1->date();
    // Dates typed as in the main window: a day that does not exist is refused, never moved.
    edtDe = new TDateTimePicker(QDate(dia.year(), dia.month(), 1), this);
    edtDe->setObjectName("edtDe");
    edtAte = new TDateTimePicker(QDate(dia.year(), dia.month(), dia.daysInMonth()), this);
    edtAte->setObjectName("edtAte");
    for (QDateEdit* d : {edtDe, edtAte}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    }
    rgIAT = new TRadioGroup("IAT", {QString::fromUtf8("Automático"), "Arredondamento", "Truncamento"}, this);
    rgIAT->setObjectName("rgIAT");
    rgIAT->SetItemIndex(0);
    rgIAT->setToolTip(QString::fromUtf8("Automático: verifica pelas duas regras e mostra a que confere"));
    chkCupons = new QCheckBox("Cupons &Faltando", this);
    chkCupons->setObjectName("chkCupons");
    spnConexoes = NovaCaixaDeConexoes(this);
    btnVerificar = new QPushButton("&Verificar", this);
    btnVerificar->setObjectName("btnVerificar");
    btnCancelar = new QPushButton("&Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    btnExportar = new QPushButton(QString::fromUtf8("&Exportar…"), this);
    btnExportar->setObjectName("btnExportar");
    btnArquivo = new QPushButton(QString::fromUtf8("A&rquivo da impressora…"), this);
    btnArquivo->setObjectName("btnArquivo");

    lstImpressoras = new QListWidget(this);
    lstImpressoras->setObjectName("lstImpressoras");
    // Wide enough for a serial of 20 characters in the list's own font, plus 48 pixels.
    lstImpressoras->setFixedWidth(lstImpressoras->fontMetrics().horizontalAdvance("DR0911BR000000275349") + 48);

    tblCalendario = new QTableView(this);
    tblCalendario->setObjectName("tblCalendario");
    // The model is a member of this window; the view does not own it. The same holds for filtro_
    // and modelo_ below.
    tblCalendario->setModel(&calendario_);
    tblCalendario->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblCalendario->setSelectionMode(QAbstractItemView::SingleSelection);
    tblCalendario->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered so that the style's minimum does not stand in the way of the narrow columns: 31 days
    // at 22 pixels take 682, which fits the opening width of 1180.
    tblCalendario->horizontalHeader()->setMinimumSectionSize(20);
    tblCalendario->horizontalHeader()->setDefaultSectionSize(22);
    tblCalendario->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblCalendario->verticalHeader()->setDefaultSectionSize(24);

    wgtLegenda = new QWidget(this);
    wgtLegenda->setObjectName("wgtLegenda");
    auto* legenda = new QHBoxLayout(wgtLegenda);
    legenda->setContentsMargins(0, 0, 0, 0);
    // Drawn from the same kind of cell description as Amostra takes, one picture and one name per
    // entry, both with the same tooltip.
    for (const ItemDaLegenda& item : LegendaDoCalendario()) {
        auto* amostra = new QLabel(wgtLegenda);
        amostra->setPixmap(Amostra(item.amostra, font()));
        auto* nome = new QLabel(item.nome, wgtLegenda);
        for (QLabel* l : {amostra, nome}) l->setToolTip(item.texto);
        legenda->addWidget(amostra);
        legenda->addWidget(nome);
        legenda->addSpacing(8);
    }
    legenda->addStretch(1);

    // The filter stands between modelo_ and tblDias, so a row number from the table must go
    // through mapToSource before it is used on modelo_.
    filtro_.setSourceModel(&modelo_);
    chkSoDivergencias = new QCheckBox(QString::fromUtf8("Só divergências"), this);
    chkSoDivergencias->setObjectName("chkSoDivergencias");
    tblDias = new QTableView(this);
    tblDias->setObjectName("tblDias");
    tblDias->setModel(&filtro_);
    tblDias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblDias->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The rows come in the order they were checked until a column is chosen.
    tblDias->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the current indicator, so the indicator has to be set to
    // no column before this line.
    tblDias->setSortingEnabled(true);
    tblDias->verticalHeader()->setDefaultSectionSize(22);
    // Hidden until a file has been confronted. Relatorio takes this hidden state as its sign that
    // there is no file column to report.
    tblDias->setColumnHidden(cArquivo, true);

    barProgresso = new QProgressBar(this);
    barProgresso->setObjectName("barProgresso");
    // An idle, empty bar: a range of 0 to 0 would make it show endless movement instead.
    barProgresso->setRange(0, 1);
    barProgresso->setValue(0);
    barProgresso->setFormat("%v de %m");
    lblResumo = new QLabel(this);
    lblResumo->setObjectName("lblResumo");
    lblErro = new QLabel(this);
    lblErro->setObjectName("lblErro");
    lblErro->setWordWrap(true);
    lblErro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblErro->setStyleSheet("color: #c00000");
    lblArquivo = new QLabel(this);
    lblArquivo->setObjectName("lblArquivo");
    lblArquivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblArquivoEcf = new QLabel(this);
    lblArquivoEcf->setObjectName("lblArquivoEcf");
    lblArquivoEcf->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* entradas = new QHBoxLayout;
    entradas->addWidget(new QLabel("De", this));
    entradas->addWidget(edtDe);
    entradas->addWidget(new QLabel(QString::fromUtf8("Até"), this));
    entradas->addWidget(edtAte);
    entradas->addWidget(rgIAT);
    entradas->addWidget(chkCupons);
    entradas->addStretch(1);
    entradas->addWidget(btnVerificar);
    entradas->addWidget(btnCancelar);
    entradas->addWidget(btnExportar);
    entradas->addWidget(btnArquivo);

    auto* cima = new QWidget(this);
    auto* calendario = new QHBoxLayout(cima);
    calendario->setContentsMargins(0, 0, 0, 0);
    auto* impressoras = new QVBoxLayout;
    impressoras->addWidget(new QLabel("Impressoras", this));
    impressoras->addWidget(lstImpressoras);
    // Under the printers: the bar above is full.
    auto* conexoes = new QHBoxLayout;
    auto* rotulo = new QLabel(QString::fromUtf8("Co&nexões"), this);
    // Gives the label's shortcut letter to the box, since a label takes no focus itself.
    rotulo->setBuddy(spnConexoes);
    conexoes->addWidget(rotulo);
    conexoes->addWidget(spnConexoes, 1);
    impressoras->addLayout(conexoes);
    calendario->addLayout(impressoras);
    auto* comLegenda = new QVBoxLayout;
    comLegenda->addWidget(tblCalendario, 1);
    comLegenda->addWidget(wgtLegenda);
    calendario->addLayout(comLegenda, 1);
    auto* baixo = new QWidget(this);
    auto* tabela = new QVBoxLayout(baixo);
    tabela->setContentsMargins(0, 0, 0, 0);
    tabela->addWidget(chkSoDivergencias);
    tabela->addWidget(tblDias, 1);
    auto* divisor = new QSplitter(Qt::Vertical, this);
    divisor->addWidget(cima);
    divisor->addWidget(baixo);
    // When the window grows, the extra height goes to the table of days, not to the calendar.
    divisor->setStretchFactor(1, 1);
    divisor->setSizes({130, 420});

    auto* janela = new QVBoxLayout(this);
    janela->addLayout(entradas);
    janela->addWidget(divisor, 1);
    janela->addWidget(barProgresso);
    janela->addWidget(lblResumo);
    janela->addWidget(lblArquivo);
    janela->addWidget(lblArquivoEcf);
    janela->addWidget(lblErro);

    connect(btnVerificar, &QPushButton::clicked, this, &JanelaPeriodo::Verificar);
    connect(btnCancelar, &QPushButton::clicked, this, &JanelaPeriodo::Cancelar);
    connect(btnExportar, &QPushButton::clicked, this, &JanelaPeriodo::Exportar);
    connect(btnArquivo, &QPushButton::clicked, this, &JanelaPeriodo::CarregarArquivo);
    // Multiplying before dividing keeps the integer percentage: 3 of 8 gives 37, where 3 / 8 first
    // would give 0. A total of zero shows 0 instead of dividing by it.
    connect(&arquivoEcf_, &ExecucaoDoConfronto::progresso, this, [this](const QString& etapa, int feitos, int total) {
        lblArquivoEcf->setText(QString("%1: %2%").arg(etapa).arg(total ? feitos * 100 / total : 0));
    });
    // The marks go into the model before the column is shown and measured, so that its width fits
    // them.
    connect(&arquivoEcf_, &ExecucaoDoConfronto::pronto, this, [this](const ConfrontoDoArquivo& c) {
        modelo_.MarcarArquivo(MarcasDoArquivo(c.confronto));
        tblDias->setColumnHidden(cArquivo, false);
        tblDias->resizeColumnToContents(cArquivo);
        std::size_t diferem = 0;
        // Each comparison adds 0 or 1, so this counts the days with at least one finding, not the
        // findings.
        for (const DiaConfrontado& d : c.confronto.dias) diferem += !d.achados.empty();
        lblArquivoEcf->setText(QString::fromUtf8("Arquivo da impressora %1 (ECF %2): %3, %4 do banco.")
                                   .arg(QDir::toNativeSeparators(c.caminho), QString::fromStdString(c.confronto.serie),
                                        QString::fromStdString(Contado(c.confronto.dias.size(), "redução", "reduções")),
                                        QString::fromStdString(Contado(diferem, "difere", "diferem"))));
    });
    // Takes away the "Lendo o arquivo…" or the percentage left in the label; the reason goes to
    // the notices. Marks of an earlier file are not touched here.
    connect(&arquivoEcf_, &ExecucaoDoConfronto::falhou, this, [this](const QString& texto) {
        lblArquivoEcf->clear();
        Avisar(texto);
    });
    // Gives back the button that CarregarArquivo disabled, in one place for success and failure.
    connect(&arquivoEcf_, &ExecucaoDoConfronto::terminou, this, [this] {
        btnArquivo->setEnabled(true);
        emit arquivoCarregado();
    });
    connect(chkSoDivergencias, &QCheckBox::toggled, &filtro_, &FiltroDivergencias::SoDivergencias);
    // The printer and date come from the cell's position, so a day that has no result can be
    // opened too.
    connect(tblCalendario, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        Abrir(calendario_.Dia(i), calendario_.Serie(i.row()), calendario_.Data(i.column()));
    });
    connect(tblDias, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // Rows of modelo_ and entries of Dias() must keep the same order, as the mapped row is
        // used directly as the index.
        const DiaDoPeriodo& d = modelo_.Dias().at(static_cast<std::size_t>(filtro_.mapToSource(i).row()));
        Abrir(&d, QString::fromStdString(d.dia.serie), ParaQDate(d.dia.dia));
    });
    connect(&execucao_, &ExecucaoDoPeriodo::diaPronto, this, &JanelaPeriodo::Mostrar);
    connect(&execucao_, &ExecucaoDoPeriodo::progresso, this, &JanelaPeriodo::MostrarProgresso);
    connect(&execucao_, &ExecucaoDoPeriodo::falhou, this, &JanelaPeriodo::Avisar);
    connect(&execucao_, &ExecucaoDoPeriodo::terminou, this, &JanelaPeriodo::Terminar);
    connect(&lista_, &ListaDeImpressoras::pronta, this, &JanelaPeriodo::MostrarImpressoras);
    // A failed reading also emits impressorasAtualizadas, so a listener learns that the request
    // has ended either way.
    connect(&lista_, &ListaDeImpressoras::falhou, this, [this](const QString& texto) {
        Avisar(texto);
        emit impressorasAtualizadas();
    });
    // Typing a date changes it once per key: the list is read once the typing stops.
    adiarLista_.setSingleShot(true);
    adiarLista_.setInterval(300);
    connect(&adiarLista_, &QTimer::timeout, this, &JanelaPeriodo::AtualizarImpressoras);
    // Connected only after the first dates are set, so building the window does not start a
    // reading of the list.
    for (QDateEdit* d : {edtDe, edtAte}) connect(d, &QDateEdit::dateChanged, this, &JanelaPeriodo::DatasMudaram);

    // Lays out the period with no printers yet; the rows come with a check.
    calendario_.Iniciar(edtDe->date(), edtAte->date(), {});
    AjustarBotoes();
}

JanelaPeriodo::~JanelaPeriodo() = default;

// Equal dates are in order: a period may be a single day.
bool JanelaPeriodo::DatasEmOrdem() const { return edtDe->date() <= edtAte->date(); }

void JanelaPeriodo::DatasMudaram() {
    AjustarBotoes();
    if (DatasEmOrdem()) {
        // Starting a running timer restarts it: keys at 0, 200 and 400 ms lead to one reading, at
        // 700 ms.
        adiarLista_.start();
        return;
    }
    // The list and the results stay as they are until the dates are in order again.
    adiarLista_.stop();
    LimparAvisos();
    Avisar(QString::fromUtf8("De (%1) é depois de Até (%2).")
               .arg(edtDe->date().toString("dd/MM/yyyy"), edtAte->date().toString("dd/MM/yyyy")));
}

void JanelaPeriodo::AtualizarImpressoras() {
    // A direct call makes a waiting one needless, so the same list is not asked for twice.
    adiarLista_.stop();
    if (!DatasEmOrdem()) return;
    LimparAvisos();
    lista_.Pedir(principal_.DadosDosCampos(), edtDe->date(), edtAte->date());
}

void JanelaPeriodo::MostrarImpressoras(const QStringList& series) {
    // The unticked names are remembered, not the ticked ones, so a printer new to the list comes
    // ticked. With A ticked and B unticked, a new list of A, B and C ticks A and C. A printer that
    // drops out of one list and returns in a later one is ticked again.
    QStringList desmarcadas;
    for (int i = 0; i < lstImpressoras->count(); ++i)
        if (lstImpressoras->item(i)->checkState() == Qt::Unchecked) desmarcadas << lstImpressoras->item(i)->text();
    lstImpressoras->clear();
    for (const QString& s : series) {
        auto* item = new QListWidgetItem(s, lstImpressoras);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(desmarcadas.contains(s) ? Qt::Unchecked : Qt::Checked);
    }
    emit impressorasAtualizadas();
}

void JanelaPeriodo::Verificar() {
    // The conditions that AjustarBotoes applies to the button, repeated so that a direct call
    // cannot start a second run or one with reversed dates.
    if (execucao_.Rodando() || !DatasEmOrdem()) return;
    LimparAvisos();
    PedidoDePeriodo pedido;
    pedido.de = ParaDia(edtDe->date());
    pedido.ate = ParaDia(edtAte->date());
    pedido.iat = kModos[rgIAT->ItemIndex()];
    pedido.cupons = chkCupons->isChecked();
    QStringList marcadas, todas;
    for (int i = 0; i < lstImpressoras->count(); ++i) {
        todas << lstImpressoras->item(i)->text();
        if (lstImpressoras->item(i)->checkState() == Qt::Checked) marcadas << lstImpressoras->item(i)->text();
    }
    // Nothing ticked must stop here, because an empty pedido.series stands for all printers. With
    // 3 of 5 ticked, three serials are sent; with 5 of 5, or with no list read, none.
    if (!todas.isEmpty() && marcadas.isEmpty()) {
        Avisar("Nenhuma impressora marcada.");
        return;
    }
    // All ticked, or no list read yet: every printer with a reduction in the period.
    if (marcadas.size() < todas.size())
        for (const QString& s : marcadas) pedido.series.push_back(s.toStdString());

    const DadosDeConexao conexao = principal_.DadosDosCampos();
    conexao_ = conexao;
    // The copy kept in the window serves the error texts, which need only host and port, so the
    // password is dropped from it. The run gets the local copy, which still has it.
    conexao_.senha.clear();
    contexto_ = {};
    contexto_.servidor = QString("%1:%2").arg(QString::fromStdString(conexao.destino.host)).arg(conexao.destino.porta);
    contexto_.banco = QString::fromStdString(conexao.destino.banco);
    contexto_.de = edtDe->date();
    contexto_.ate = edtAte->date();
    contexto_.iat = rgIAT->Item(rgIAT->ItemIndex())->text();
    contexto_.cupons = pedido.cupons;
    contexto_.series = marcadas;

    // The old results and counts go before the run starts, so that the first day to arrive finds
    // them empty.
    modelo_.Limpar();
    calendario_.Iniciar(contexto_.de, contexto_.ate, marcadas);
    resumo_ = {};
    segundos_ = 0;
    lblResumo->clear();
    // Shows movement without an amount until MostrarProgresso brings the number of days.
    barProgresso->setRange(0, 0);
    relogio_.start();
    execucao_.Iniciar(conexao, pedido, ConexoesDaCaixa(*spnConexoes));
    // Must follow Iniciar, since the buttons are set from execucao_.Rodando().
    AjustarBotoes();
}

// Only passes the request on. The buttons and the summary change when the run ends and Terminar is
// called.
void JanelaPeriodo::Cancelar() { execucao_.Cancelar(); }

void JanelaPeriodo::CarregarArquivo() {
    // Only another file reading blocks this one; a check of the period may be running at the same
    // time.
    if (arquivoEcf_.Rodando()) return;
    const QString caminho = EscolherArquivoDaImpressora();
    if (caminho.isEmpty()) return;
    LimparAvisos();
    btnArquivo->setEnabled(false);
    lblArquivoEcf->setText(QString::fromUtf8("Lendo o arquivo…"));
    arquivoEcf_.Iniciar(principal_.DadosDosCampos(), caminho, {}, ConexoesDaCaixa(*spnConexoes));
}

// Takes one day from the run. The model and the counts grow together, so the summary matches the
// rows. An error that faltas_ takes in is shown grouped with its days; any other goes to Avisar,
// which drops repeated texts.
void JanelaPeriodo::Mostrar(const DiaDoPeriodo& d, int feitos) {
    modelo_.Acrescentar(d);
    resumo_.Contar(d);
    // The columns are measured on the first day and again in Terminar, not for each day in
    // between, which would cost more as the table grows.
    if (feitos == 1) tblDias->resizeColumnsToContents();
    // A missing table or privilege ends every printer-day alike: each error text is shown once.
    if (faltas_.Contar(d)) MostrarAvisos();
    else if (d.erro)
        Avisar(TextoDoErro(MensagemDoErro(*d.erro, conexao_.destino.host, conexao_.destino.porta, kCamposDaConexao)));
}

void JanelaPeriodo::MostrarProgresso(int, int total) {
    // The days shown as checked: after a "Cancelar" the others come as not checked.
    barProgresso->setRange(0, total);
    barProgresso->setValue(resumo_.verificados);
    lblResumo->setText(TextoDoResumo(resumo_, static_cast<double>(relogio_.elapsed()) / 1000));
}

void JanelaPeriodo::Terminar(bool cancelado) {
    // Fixes the duration, so that a report made later gives the time of the run and not the time
    // since it began.
    segundos_ = static_cast<double>(relogio_.elapsed()) / 1000;
    // A maximum still at 0 means the bar never got a total, and it would go on moving after the
    // end.
    if (barProgresso->maximum() == 0) barProgresso->setRange(0, 1);
    lblResumo->setText(TextoDoResumo(resumo_, segundos_) + (cancelado ? QString(" (cancelada)") : QString()));
    tblDias->resizeColumnsToContents();
    // Counts on Rodando() being false by now; otherwise Verificar and Exportar would stay
    // disabled.
    AjustarBotoes();
    emit verificacaoTerminada();
}

void JanelaPeriodo::Avisar(const QString& texto) {
    // The same text is kept once, so a failure that repeats for many days takes a single entry.
    if (avisos_.contains(texto)) return;
    avisos_ << texto;
    MostrarAvisos();
}

void JanelaPeriodo::LimparAvisos() {
    avisos_.clear();
    // Reset with the texts; otherwise the next run would add its days to the old counts.
    faltas_ = {};
    lblErro->clear();
}

// Builds the whole label anew each time, because the days listed under a missing permission change
// as more of them come in. These groups stand above the single notices.
void JanelaPeriodo::MostrarAvisos() {
    QStringList linhas;
    for (const FaltasDePermissao::Falta& f : faltas_.Todas())
        linhas << TextoDoErro(MensagemDoErro(f.erro, conexao_.destino.host, conexao_.destino.porta, kCamposDaConexao)) +
                      '\n' + QString::fromStdString(TextoDosDiasSemPermissao(f.dias));
    lblErro->setText((linhas + avisos_).join('\n'));
}

void JanelaPeriodo::AjustarBotoes() {
    const bool rodando = execucao_.Rodando();
    btnVerificar->setEnabled(!rodando && DatasEmOrdem());
    btnCancelar->setEnabled(rodando);
    // Asks the model, not the filter, so exporting stays possible when "Só divergências" hides all
    // the rows.
    btnExportar->setEnabled(!rodando && modelo_.rowCount() > 0);
}

// d may be null, for a day without a result; serie and quando then still tell the main window what
// to open.
void JanelaPeriodo::Abrir(const DiaDoPeriodo* d, const QString& serie, QDate quando) {
    // A day without a checked reduction opens by the rule asked for, Arredondamento under Automático.
    const Regra regra = d && TemTotais(*d)                                   ? d->resultado.regra
                        : kModos[rgIAT->ItemIndex()] == ModoIat::Truncamento ? Regra::Truncamento
                                                                             : Regra::Arredondamento;
    principal_.AbrirDia(serie, quando, regra);
    principal_.raise();
    principal_.activateWindow();
}

RelatorioDoPeriodo JanelaPeriodo::Relatorio() const {
    RelatorioDoPeriodo r = contexto_;
    r.resumo = TextoDoResumo(resumo_, segundos_);
    r.contagem = resumo_;
    // The days in the model's own order and unfiltered, whatever sorting or filter the table has.
    r.dias = modelo_.Dias();
    // The file's column as the table shows it, once a file was confronted.
    if (!tblDias->isColumnHidden(cArquivo))
        for (const DiaDoPeriodo& d : r.dias) {
            const ModeloPeriodo::MarcaDoArquivo* m = modelo_.Marca(d);
            r.arquivo << (m ? m->texto : QString());
        }
    // Adds the printers that the calendar shows but the ticked list lacks, as happens when the
    // check ran before any list was read. The ticked ones keep their place at the front.
    for (int i = 0; i < calendario_.rowCount(); ++i)
        if (!r.series.contains(calendario_.Serie(i))) r.series << calendario_.Serie(i);
    return r;
}

void JanelaPeriodo::Exportar() {
    const QString sugestao =
        QString("verificacao_%1_%2.csv").arg(contexto_.de.toString(Qt::ISODate), contexto_.ate.toString(Qt::ISODate));
    QString caminho = EscolherArquivoParaSalvar(QString::fromUtf8("Exportar"), sugestao,
                                                "CSV (*.csv);;PDF (*.pdf);;Excel (*.xlsx);;JSON (*.json)");
    if (caminho.isEmpty()) return;
    // The file's extension names the report; a name without a known one is a CSV.
    QString tipo = QFileInfo(caminho).suffix().toLower();
    // The comparison is on the lower-case suffix: "maio.PDF" is a PDF, while "maio.2024" has the
    // unknown suffix "2024" and becomes "maio.2024.csv".
    if (tipo != "csv" && tipo != "pdf" && tipo != "xlsx" && tipo != "json") {
        tipo = "csv";
        caminho += ".csv";
    }
    LimparAvisos();
    // Emptied before the attempt, so that after a failure no earlier path is on show.
    lblArquivo->clear();
    try {
        if (tipo == "csv") ExportarCsv(caminho, Relatorio());
        else if (tipo == "pdf") ExportarPdf(caminho, Relatorio());
        else if (tipo == "json") ExportarJson(caminho, Relatorio());
        else ExportarXlsx(caminho, Relatorio());
        // Reached only when the export did not throw; an exception ends up among the notices
        // instead of leaving this method.
        lblArquivo->setText(TextoDoArquivoSalvo(caminho));
    } catch (...) {
        Avisar(TextoDoErro(MensagemDaExcecao(std::current_exception(), conexao_.destino.host, conexao_.destino.porta,
                                             kCamposDaConexao)));
    }
}

void AbrirJanelaPeriodo(TForm1& principal) {
    // Closing only hides the window, so an earlier one is found here and comes back with its
    // dates, ticks and results.
    auto* janela = principal.findChild<JanelaPeriodo*>();
    if (!janela) janela = new JanelaPeriodo(principal);
    janela->show();
    janela->raise();
    janela->activateWindow();
    // Read at each opening, as the connection fields of the main window may have changed since the
    // last one.
    janela->AtualizarImpressoras();
}
