#include "Unit1.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStringListModel>
#include <QToolButton>

#include "Caixas.h"
#include "CamposDaConexao.h"
#include "Confronto.h"
#include "DescricaoDaBase.h"
#include "TextosDaDescricao.h"
#include "Cores.h"
#include "CorrigirDia.h"
#include "Cursor.h"
#include "Correcao.h"
#include "DesfazerCorrecao.h"
#include "JanelaCorrecoes.h"
#include "JanelaDetalhes.h"
#include "Registro.h"
#include "Erro.h"
#include "JanelaConfronto.h"
#include "JanelaPeriodo.h"
#include "JanelaSobreABase.h"
#include "ModeloPeriodo.h"
#include "DadosDeConexao.h"
#include "Relatorio.h"
#include "SenhaPadrao.h"
#include "Separador.h"
#include "TCalculo.h"
#include "Textos.h"
#include "TextosDaCorrecao.h"
#include "TextosDosRegistros.h"
#include "VerificarDia.h"

namespace {

QString Texto(Currency c) { return QString::fromStdString(MoedaParaTexto(c)); }

// The date in the system's short format, with a narrow drop-down button so that a four-digit
// year fits the field's 86 pixels.
void EstiloDaData(QDateEdit* data) {
    data->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    data->setStyleSheet("QDateEdit { padding-left: 0px; padding-right: 0px; } QDateEdit::drop-down { width: 11px; }");
}

void PintarTexto(QLineEdit* campo, const QColor& cor) {
    QPalette p = campo->palette();
    p.setColor(QPalette::Text, cor);
    campo->setPalette(p);
}

// A label draws its text with the WindowText colour, where a line edit uses Text, hence a function
// for each.
void PintarRotulo(QLabel* rotulo, const QColor& cor) {
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, cor);
    rotulo->setPalette(p);
}

// What undoing a correction writes back, for the user to confirm: each row's value now and the
// value it gets back; first, for a record this installation did not seal as it is, why.
QString TextoDoDesfazer(const RegistroDeCorrecao& r) {
    QStringList l;
    l << QString::fromStdString("Desfazer a correção " + r.id + "?");
    if (PedeAceite(r)) l << QString() << QString::fromStdString(AvisoDoSelo(r)) << QString();
    for (const std::string& linha : LinhasDoDesfazer(r)) l << QString::fromStdString(linha);
    l << QString() << QString::fromUtf8("Só é desfeita se cada item ainda tiver o valor gravado pela correção.");
    return l.join('\n');
}

// Runs `acao` on a thread of its own while this thread goes on painting and taking clicks; its
// error is raised here.
void SemTravarAJanela(const std::function<void()>& acao) {
    // An exception that left the thread's function would end the program, so it is carried over in
    // this pointer. It is looked at only after join(), when the thread can no longer write to it.
    std::exception_ptr erro;
    QEventLoop espera;
    std::thread t([&] {
        try {
            acao();
        } catch (...) {
            erro = std::current_exception();
        }
        // Posted to the loop instead of called, because this runs on the other thread. If the
        // action ends before exec() starts, the posted call waits in the queue and still ends the
        // loop.
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    espera.exec();
    // The loop also ends when the program quits; the thread still owns the connection until it ends.
    t.join();
    if (erro) std::rethrow_exception(erro);
}

}  // namespace

TRadioGroup::TRadioGroup(const QString& titulo, const QStringList& itens, QWidget* pai) : QWidget(pai) {
    grupo_ = new QGroupBox(titulo, this);
    auto* linha = new QHBoxLayout(grupo_);
    linha->setContentsMargins(8, 2, 8, 2);
    for (const QString& t : itens) {
        auto* b = new QRadioButton(t, grupo_);
        b->setObjectName(QString("item%1").arg(itens_.size()));
        linha->addWidget(b, 1);
        itens_.append(b);
        // The group is one stop of the Tab key: only its checked item takes the focus by Tab.
        b->setFocusPolicy(Qt::ClickFocus);
        connect(b, &QRadioButton::toggled, this,
                [this, b](bool marcado) { b->setFocusPolicy(marcado ? Qt::StrongFocus : Qt::ClickFocus); });
    }
    auto* fora = new QHBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(grupo_);
}

// Gives -1 while nothing is checked.
int TRadioGroup::ItemIndex() const {
    for (int i = 0; i < itens_.size(); ++i)
        if (itens_[i]->isChecked()) return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int i) { itens_.at(i)->setChecked(true); }

QRadioButton* TRadioGroup::Item(int i) const { return itens_.at(i); }

namespace {

// The digits a section of a date takes, and its largest number.
int Largura(QDateTimeEdit::Section s, const QString& formato) {
    return s == QDateTimeEdit::YearSection && formato.contains("yyyy") ? 4 : 2;
}
int Maximo(QDateTimeEdit::Section s) {
    return s == QDateTimeEdit::DaySection ? 31 : s == QDateTimeEdit::MonthSection ? 12 : 9999;
}

}  // namespace

TDateTimePicker::TDateTimePicker(QDate dia, QWidget* pai) : QDateEdit(dia, pai) {
    lineEdit()->installEventFilter(this);
    // A date set by the calendar or the program ends what was being typed.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!digitando_) partes_.clear();
    });
}

bool TDateTimePicker::eventFilter(QObject* objeto, QEvent* e) {
    // A click would leave the cursor inside a section, where typed digits are refused; a double
    // click still selects the part under it.
    if (objeto == lineEdit() && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        Conferir();
        setFocus(Qt::MouseFocusReason);
        selectAll();
        return true;
    }
    return QDateEdit::eventFilter(objeto, e);
}

void TDateTimePicker::Digitar(QChar c) {
    if (partes_.isEmpty()) {
        int i = 0;
        while (i < sectionCount() && sectionAt(i) != currentSection()) ++i;
        if (i == sectionCount()) return;
        antes_ = date();
        primeira_ = i;
        partes_ = QStringList{QString()};
    }
    const int secao = primeira_ + static_cast<int>(partes_.size()) - 1;
    if (secao >= sectionCount()) return;
    // A digit that would take the section past its largest number starts the next one, as the field does.
    if (!partes_.last().isEmpty() && (partes_.last() + c).toInt() > Maximo(sectionAt(secao))) {
        if (secao + 1 >= sectionCount()) return;
        partes_.append(QString(c));
    } else {
        partes_.last() += c;
    }
    const QDateTimeEdit::Section s = sectionAt(primeira_ + static_cast<int>(partes_.size()) - 1);
    if (partes_.last().size() >= Largura(s, displayFormat()) || partes_.last().toInt() * 10 > Maximo(s))
        partes_.append(QString());
}

bool TDateTimePicker::Conferir() {
    if (partes_.isEmpty()) return true;
    const QStringList partes = std::exchange(partes_, {});
    int dia = antes_.day(), mes = antes_.month(), ano = antes_.year();
    for (int i = 0; i < partes.size() && primeira_ + i < sectionCount(); ++i) {
        const QString& p = partes[i];
        const QDateTimeEdit::Section s = sectionAt(primeira_ + i);
        if (p.isEmpty()) continue;
        if (s == QDateTimeEdit::DaySection) dia = p.toInt();
        if (s == QDateTimeEdit::MonthSection) mes = p.toInt();
        // A year of fewer digits than its section is the field's to complete.
        if (s == QDateTimeEdit::YearSection)
            ano = p.size() == Largura(s, displayFormat()) && p.size() == 4 ? p.toInt() : date().year();
    }
    const QDate pretendida(ano, mes, dia);
    if (pretendida.isValid()) {
        if (pretendida != date()) setDate(pretendida);
        return true;
    }
    setDate(antes_);
    selectAll();
    const QString digitada =
        QString("%1/%2/%3").arg(dia, 2, 10, QChar('0')).arg(mes, 2, 10, QChar('0')).arg(ano, 4, 10, QChar('0'));
    QString mensagem = QString::fromUtf8("A data %1 não existe").arg(digitada);
    if (mes >= 1 && mes <= 12 && dia > 28)
        mensagem += QString::fromUtf8(": %1 de %2 tem %3 dias")
                        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                                 .standaloneMonthName(mes, QLocale::LongFormat)
                                 .toLower())
                        .arg(ano)
                        .arg(QDate(ano, mes, 1).daysInMonth());
    mensagem += QString::fromUtf8(". A data continua %1.").arg(antes_.toString("dd/MM/yyyy"));
    MostrarMensagem(mensagem);
    emit recusada(mensagem);
    return false;
}

void TDateTimePicker::keyPressEvent(QKeyEvent* e) {
    const QString texto = e->text();
    const bool digito = texto.size() == 1 && texto.front().isDigit();
    const bool separador = texto.size() == 1 && texto.front().isPunct();
    const bool modificador = e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control || e->key() == Qt::Key_Alt ||
                             e->key() == Qt::Key_Meta || e->key() == Qt::Key_AltGr;
    // Any other key ends the typing: a date refused takes the key no further (Enter runs nothing).
    if (!digito && !separador && !modificador && !Conferir()) return;
    // A digit over the whole date would replace all of it and be refused: it starts the first section.
    if (digito && lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text()) {
        Conferir();
        setSelectedSection(sectionAt(0));
    }
    if (digito) Digitar(texto.front());
    if (separador && !partes_.isEmpty() && !partes_.last().isEmpty()) partes_.append(QString());
    // The field takes the typed date first; the key then goes on to the window.
    digitando_ = true;
    QDateEdit::keyPressEvent(e);
    digitando_ = false;
    if (!partes_.isEmpty() && primeira_ + static_cast<int>(partes_.size()) - 1 >= sectionCount()) Conferir();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit returnPressed();
}

void TDateTimePicker::focusOutEvent(QFocusEvent* e) {
    Conferir();
    QDateEdit::focusOutEvent(e);
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), banco_(NovoBancoDaJanela({Destino(), kSenhaPadrao, SegurancaDaConexao()},
                                                [this](const Destino& destino, const std::function<void()>& ligar) {
                                                    Conectando(destino, ligar);
                                                })),
      ZConnection1(banco_->Conexao()), ZQuery1(banco_->Consulta(1)), ZQuery2(banco_->Consulta(2)),
      ZQuery3(banco_->Consulta(3)) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8("Verificação de Movimentação ECF"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(750, 334);
    QFont fonte("Tahoma");
    fonte.setPixelSize(13);
    setFont(fonte);

    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setGeometry(0, 0, 750, 51);
    const auto rotulo = [](const std::string& nome) { return QString::fromStdString(nome); };
    edtHostNameDestino = CampoRotulado(Panel2, "edtHostNameDestino", rotulo(kCamposDaConexao.host), 3, 21, 156, false);
    edtUsuarioDestino =
        CampoRotulado(Panel2, "edtUsuarioDestino", rotulo(kCamposDaConexao.usuario), 163, 21, 106, false);
    edtSenhaDestino = CampoRotulado(Panel2, "edtSenhaDestino", rotulo(kCamposDaConexao.senha), 275, 21, 159, false);
    edtDBDestino = CampoRotulado(Panel2, "edtDBDestino", rotulo(kCamposDaConexao.banco), 437, 21, 196, false);
    lbledtiPorta = CampoRotulado(Panel2, "lbledtiPorta", rotulo(kCamposDaConexao.porta), 639, 21, 106, false);
    const Destino padrao;
    edtHostNameDestino->setText(QString::fromStdString(padrao.host));
    edtUsuarioDestino->setText(QString::fromStdString(padrao.usuario));
    edtSenhaDestino->setEchoMode(QLineEdit::Password);
    edtSenhaDestino->setStyleSheet("lineedit-password-character: 42");
    edtSenhaDestino->setText(QString::fromUtf8(kSenhaPadrao));
    edtDBDestino->setText(QString::fromStdString(padrao.banco));
    lbledtiPorta->setText(QString::number(padrao.porta));
    lbledtiPorta->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), lbledtiPorta));
    // In the row of the fields' captions, clear of "Data Base", its right edge on the field's.
    btnSeguranca = new QToolButton(Panel2);
    btnSeguranca->setObjectName("btnSeguranca");
    btnSeguranca->setAccessibleName(QString::fromStdString(kCamposDaConexao.seguranca));
    btnSeguranca->setFocusPolicy(Qt::StrongFocus);

    DateTimePicker1 = new TDateTimePicker(QDate(2017, 1, 13), this);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    EstiloDaData(DateTimePicker1);
    DateTimePicker1->setGeometry(49, 75, 86, 24);

    edtNumero = CampoRotulado(this, "edtNumero", QString::fromUtf8("Nº de Fabricação"), 141, 74, 156, false);
    numerosDeFabricacao_ = new QStringListModel(this);
    auto* sugestoes = new QCompleter(numerosDeFabricacao_, edtNumero);
    sugestoes->setCaseSensitivity(Qt::CaseInsensitive);
    // A technician often knows a serial number by its last digits.
    sugestoes->setFilterMode(Qt::MatchContains);
    edtNumero->setCompleter(sugestoes);

    rgIAT = new TRadioGroup("IAT", {"Arredondamento", "Truncamento"}, this);
    rgIAT->setObjectName("rgIAT");
    rgIAT->setGeometry(303, 59, 248, 40);
    rgIAT->setToolTip("Daruma: Arredondamento; Bematech: Truncamento");
    rgIAT->SetItemIndex(0);

    CheckBox1 = new QCheckBox("Cupons Faltando", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(557, 56, 121, 17);

    Button1 = new QPushButton("Filtrar", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(557, 74, 121, 25);

    edtVBECF = CampoRotulado(this, "edtVBECF", "VB ECF", 49, 124, 121, true);
    edtCanECF = CampoRotulado(this, "edtCanECF", "Cancelamentos ECF", 176, 124, 121, true);
    edtDescECF = CampoRotulado(this, "edtDescECF", "Descontos ECF", 303, 124, 121, true);
    edtAcresECF = CampoRotulado(this, "edtAcresECF", QString::fromUtf8("Acréscimos ECF"), 430, 124, 121, true);
    edtLiquidoECF = CampoRotulado(this, "edtLiquidoECF", QString::fromUtf8("Líquido ECF"), 557, 124, 121, true);
    edtVB = CampoRotulado(this, "edtVB", "VB", 49, 179, 121, true);
    edtCan = CampoRotulado(this, "edtCan", "Cancelamentos", 176, 179, 121, true);
    edtDesc = CampoRotulado(this, "edtDesc", "Descontos", 303, 179, 121, true);
    edtAcres = CampoRotulado(this, "edtAcres", QString::fromUtf8("Acréscimos"), 430, 179, 121, true);
    edtLiquido = CampoRotulado(this, "edtLiquido", QString::fromUtf8("Líquido"), 557, 179, 121, true);

    lVB = RotuloDiferenca("lVB", 170);
    lCanc = RotuloDiferenca("lCanc", 297);
    lDesc = RotuloDiferenca("lDesc", 424);
    lAcres = RotuloDiferenca("lAcres", 551);
    lLiquido = RotuloDiferenca("lLiquido", 680);
    // The totals are results: they can be selected and copied, never typed.
    for (QLineEdit* c :
         {edtVBECF, edtCanECF, edtDescECF, edtAcresECF, edtLiquidoECF, edtVB, edtCan, edtDesc, edtAcres, edtLiquido})
        c->setReadOnly(true);

    Button2 = new QPushButton("Corrigir", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(303, 238, 120, 25);

    btnPeriodo = new QPushButton(QString::fromUtf8("Período…"), this);
    btnPeriodo->setObjectName("btnPeriodo");
    btnPeriodo->setGeometry(430, 238, 121, 25);

    btnCorrecoes = new QPushButton(QString::fromUtf8("Correções…"), this);
    btnCorrecoes->setObjectName("btnCorrecoes");
    btnCorrecoes->setGeometry(557, 238, 121, 25);

    btnDetalhes = new QPushButton(QString::fromUtf8("Detalhes…"), this);
    btnDetalhes->setObjectName("btnDetalhes");
    btnDetalhes->setGeometry(176, 238, 121, 25);
    btnDetalhes->setEnabled(false);

    // Left of "Detalhes…", on the row of the other windows' buttons, as wide as its text needs.
    btnArquivo = new QPushButton(QString::fromUtf8("Arquivo da impressora…"), this);
    btnArquivo->setObjectName("btnArquivo");
    const int larguraArquivo = std::max(121, btnArquivo->sizeHint().width());
    btnArquivo->setGeometry(170 - larguraArquivo, 238, larguraArquivo, 25);

    // Under the buttons, so that the missing coupons stay in sight once their messages are answered.
    lblFaltando = new QLabel(this);
    lblFaltando->setObjectName("lblFaltando");
    lblFaltando->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblFaltando->setGeometry(49, 270, 502, 20);
    btnCopiarFaltando = new QPushButton("Copiar", this);
    btnCopiarFaltando->setObjectName("btnCopiarFaltando");
    btnCopiarFaltando->setToolTip(QString::fromUtf8("Copia a lista dos cupons faltando"));
    btnCopiarFaltando->setGeometry(557, 268, 121, 25);
    btnCopiarFaltando->setEnabled(false);

    lblSituacao = new QLabel(this);
    lblSituacao->setObjectName("lblSituacao");
    lblSituacao->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblSituacao->setIndent(4);
    lblSituacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two lines: what a day without a reduction is, and what to do, fit whole.
    lblSituacao->setWordWrap(true);
    lblSituacao->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblSituacao->setGeometry(0, 298, 640, 36);

    btnSobreABase = new QPushButton(QString::fromUtf8("Sobre a base…"), this);
    btnSobreABase->setObjectName("btnSobreABase");
    btnSobreABase->setFlat(true);
    btnSobreABase->setGeometry(642, 298, 106, 36);

    // Keyboard order: the window's controls by number, the connection strip in Panel2's place; the
    // buttons of the other windows and of the missing coupons after them, left to right.
    QWidget* ordem[] = {Button1,
                        DateTimePicker1,
                        edtNumero,
                        edtVB,
                        edtCan,
                        edtDesc,
                        edtAcres,
                        edtLiquido,
                        edtVBECF,
                        edtCanECF,
                        edtDescECF,
                        edtAcresECF,
                        edtLiquidoECF,
                        edtHostNameDestino,
                        edtUsuarioDestino,
                        edtSenhaDestino,
                        edtDBDestino,
                        lbledtiPorta,
                        btnSeguranca,
                        rgIAT->Item(0),
                        rgIAT->Item(1),
                        Button2,
                        CheckBox1,
                        btnArquivo,
                        btnDetalhes,
                        btnPeriodo,
                        btnCorrecoes,
                        btnCopiarFaltando,
                        btnSobreABase};
    for (std::size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

    connect(Button1, &QPushButton::clicked, this, [this] { Executar(&TForm1::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { Executar(&TForm1::Button2Click); });
    connect(btnPeriodo, &QPushButton::clicked, this, [this] { AbrirJanelaPeriodo(*this); });
    connect(btnCorrecoes, &QPushButton::clicked, this, &TForm1::AbrirCorrecoes);
    connect(btnArquivo, &QPushButton::clicked, this, [this] { AbrirJanelaConfronto(*this); });
    connect(btnDetalhes, &QPushButton::clicked, this, [this] { Executar(&TForm1::AbrirDetalhes); });
    connect(btnCopiarFaltando, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(lblFaltando->text());
        Informar(QString::fromUtf8("Copiado: %1.").arg(lblFaltando->text()));
    });
    connect(btnSobreABase, &QPushButton::clicked, this, [this] { Executar(&TForm1::AbrirSobreABase); });
    connect(btnSeguranca, &QToolButton::clicked, this, [this] {
        if (const std::optional<SegurancaDaConexao> s = EscolherSeguranca(seguranca_)) DefinirSeguranca(*s);
    });
    // Enter where the printer, the day or the connection is typed runs "Filtrar".
    for (QLineEdit* c : {edtNumero, edtHostNameDestino, edtUsuarioDestino, edtSenhaDestino, edtDBDestino, lbledtiPorta})
        connect(c, &QLineEdit::returnPressed, Button1, &QPushButton::click);
    connect(DateTimePicker1, &TDateTimePicker::returnPressed, Button1, &QPushButton::click);
    // Totals of another printer, day or rule than the window's turn grey until the next "Filtrar".
    connect(edtNumero, &QLineEdit::textChanged, this, &TForm1::PintarTotais);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TForm1::PintarTotais);
    for (int i = 0; i < 2; ++i) connect(rgIAT->Item(i), &QRadioButton::toggled, this, &TForm1::PintarTotais);
    // What the status line said of the last action is about the fields as they were.
    const auto mudou = [this] { Informar({}); };
    for (QLineEdit* c : {edtHostNameDestino, edtUsuarioDestino, edtSenhaDestino, edtDBDestino, lbledtiPorta, edtNumero})
        connect(c, &QLineEdit::textChanged, this, mudou);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, mudou);
    for (int i = 0; i < 2; ++i) connect(rgIAT->Item(i), &QRadioButton::toggled, this, mudou);
    connect(CheckBox1, &QCheckBox::toggled, this, mudou);
    connect(DateTimePicker1, &TDateTimePicker::recusada, this, &TForm1::Informar);

    DefinirSeguranca(seguranca_);

    LerSeparador();
}

TForm1::~TForm1() = default;

// Creates a field 24 pixels high with its label above it: 16 pixels of label and a gap of 3, so a
// field at y = 74 has its label at 55. `direitaParaEsquerda` is for the totals, whose labels line
// up with the field's right edge.
QLineEdit* TForm1::CampoRotulado(QWidget* pai, const char* nome, const QString& rotulo, int x, int y, int w,
                                 bool direitaParaEsquerda) {
    auto* campo = new QLineEdit(pai);
    campo->setObjectName(nome);
    campo->setGeometry(x, y, w, 24);
    auto* l = new QLabel(rotulo, pai);
    l->setObjectName(QString(nome) + "Label");
    // Besides giving the label its field, this link is what RotuloDe searches by.
    l->setBuddy(campo);
    l->adjustSize();
    const int largura = l->width();
    if (direitaParaEsquerda) {
        campo->setLayoutDirection(Qt::RightToLeft);
        campo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setLayoutDirection(Qt::RightToLeft);
        // A label 40 pixels wide over a field at 49 with a width of 121 starts at 49 + 121 - 40 =
        // 130.
        l->setGeometry(x + w - largura, y - 3 - 16, largura, 16);
    } else {
        l->setGeometry(x, y - 3 - 16, largura, 16);
    }
    return campo;
}

// The connection fields' labels are children of Panel2; findChildren goes down through nested
// widgets and so reaches them too. Null for a field without a label.
QLabel* TForm1::RotuloDe(const QLineEdit* campo) const {
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy() == campo) return l;
    return nullptr;
}

QLabel* TForm1::RotuloDiferenca(const char* nome, int direita) {
    auto* l = new QLabel(this);
    l->setObjectName(nome);
    l->setLayoutDirection(Qt::RightToLeft);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Kept on the label itself, so that EscreverDiferenca can place it again whenever its text
    // changes.
    l->setProperty("direita", direita);
    EscreverDiferenca(l, "0,00");
    return l;
}

void TForm1::EscreverDiferenca(QLabel* rotulo, const QString& texto) {
    // The label is sized to its text and keeps its right edge under the field above it.
    rotulo->setText(texto);
    const int largura = rotulo->fontMetrics().horizontalAdvance(texto);
    const int direita = rotulo->property("direita").toInt();
    // With the right edge at 170, a text 30 pixels wide starts at 140. An empty text makes the
    // label zero pixels wide, which is how LimparTotais hides it.
    rotulo->setGeometry(direita - largura, 203, largura, 16);
}

void TForm1::LerSeparador() {
    const QString ponto = QLocale::system().decimalPoint();
    // The program's separator is a single char, so a system one that is longer or not ASCII, such
    // as the Arabic decimal separator, is replaced by a comma.
    SetDecimalSeparator(ponto.size() == 1 && ponto[0].unicode() < 128 ? static_cast<char>(ponto[0].unicode()) : ',');
}

bool TForm1::event(QEvent* e) {
    // Totals already on the window keep the separator they were written with; the new one shows
    // from the next totals on.
    if (e->type() == QEvent::LocaleChange) {
        LerSeparador();
        EstiloDaData(DateTimePicker1);
    } else if (e->type() == QEvent::WindowActivate && !ativadaUmaVez_) {
        // Only the first activation moves the focus to "Filtrar"; when the user comes back from
        // another window it stays where it was.
        ativadaUmaVez_ = true;
        Button1->setFocus();
    }
    return QWidget::event(e);
}

bool TForm1::Executar(void (TForm1::*acao)()) {
    return Executar([this, acao] { (this->*acao)(); });
}

bool TForm1::Executar(const std::function<void()>& acao) {
    // The window takes clicks while it connects: one action at a time.
    if (ocupado_) return false;
    ocupado_ = true;
    const auto livre = qScopeGuard([this] { ocupado_ = false; });
    try {
        // Connecting may wait up to the connect timeout: the cursor shows that the window works.
        const CursorSobreposto ocupado(Qt::WaitCursor);
        acao();
    } catch (const std::exception&) {
        const MensagemDeErro m = MensagemDaExcecao(std::current_exception(), edtHostNameDestino->text().toStdString(),
                                                   PortaDoTexto(lbledtiPorta->text().toStdString()), kCamposDaConexao);
        // The error is the last thing that happened to what the window shows.
        Informar(QString::fromUtf8("Erro: %1").arg(QString::fromStdString(m.texto).simplified()));
        MostrarErro(QString::fromStdString(m.texto), QString::fromStdString(m.dica));
        return false;
    }
    return true;
}

// The window's side of a check: the day, rule and coupon setting of its fields, the rule as the
// radio group shows it at each row, a message box for each missing coupon as it is found, the totals
// as soon as they are complete, and what a day without a reduction is.
class TForm1::PortaDoFiltrar : public casos::PortaDaVerificacao {
public:
    // Whether "Cupons Faltando" is ticked is taken once, before the check connects.
    explicit PortaDoFiltrar(TForm1& janela) : j_(janela), cupons_(janela.CheckBox1->isChecked()) {}

    Pedido PedidoDoDia() override {
        entradas_ = j_.EntradasDaJanela();
        Pedido pedido;
        pedido.cupons = cupons_;
        // "Corrigir" then knows from these rows whether the other rule agrees, without reading them again.
        pedido.outraRegra = pedido.outraRegraOpcional = true;
        pedido.dia = {entradas_.numero.toStdString(), ParaDia(entradas_.dia)};
        pedido.regra = entradas_.regra;
        return pedido;
    }
    Regra RegraDaLinha(Regra) override {
        return j_.rgIAT->ItemIndex() == 0 ? Regra::Arredondamento : Regra::Truncamento;
    }
    void CupomFaltando(PassoFaltando passo, std::int64_t ccf) override {
        MostrarMensagem(QString::fromUtf8(passo == PassoFaltando::Itens ? "Os itens ou o Cupom CCF :%1 Está faltando."
                                                                        : "CCF :%1 Está faltando.")
                            .arg(ccf));
    }
    void TotaisProntos(const Resultado& r) override {
        j_.MostrarTotais(r);
        j_.entradasDosTotais_ = entradas_;
        int diferem = 0;
        for (int k = 0; k < kTotais; ++k) diferem += r.VereditoDe(static_cast<Total>(k)) != Veredito::Igual;
        j_.descricaoDosTotais_ = QString::fromUtf8("ECF %1 em %2 (%3), CRZ %4, COO %5 a %6: %7.")
                                     .arg(entradas_.numero, entradas_.dia.toString("dd/MM/yyyy"),
                                          QString::fromUtf8(NomeDaRegra(entradas_.regra)))
                                     .arg(r.reducao->crz)
                                     .arg(r.Faixa().cooInicial)
                                     .arg(r.Faixa().cooFinal)
                                     .arg(diferem == 0   ? QString::fromUtf8("os cinco totais conferem")
                                          : diferem == 1 ? QString::fromUtf8("1 total difere")
                                                         : QString::fromUtf8("%1 totais diferem").arg(diferem));
        j_.PintarTotais();
    }
    void SemReducao(const Resultado&) override {
        j_.MostrarZeros();
        j_.entradasDosTotais_ = entradas_;
        j_.PintarTotais();
    }
    // A mistyped serial number is a usual cause: the suggestions are ready before the message.
    void NumerosDeFabricacao(const std::vector<std::string>& numeros) override {
        QStringList lista;
        for (const std::string& numero : numeros) lista << QString::fromStdString(numero);
        j_.numerosDeFabricacao_->setStringList(lista);
    }
    // Says why the printer has no reduction on the day, so that the zeros are not taken for a check.
    void Explicado(const DiaDeEcf& dia, const DiaSemReducao& s) override {
        j_.descricaoDosTotais_ = QString::fromStdString(TextoSemReducao(dia, s));
        j_.PintarTotais();
        MostrarMensagem(j_.descricaoDosTotais_);
        j_.DateTimePicker1->setFocus();
    }
    void Verificado(const Resultado& r) override {
        j_.btnDetalhes->setEnabled(true);
        j_.MostrarFaltando(r, cupons_);
        j_.DateTimePicker1->setFocus();
        j_.LembrarConfiguracoes();
    }

private:
    TForm1& j_;
    const bool cupons_;
    Entradas entradas_;
};

void TForm1::Button1Click() {
    Informar({});
    if (!NumeroInformado()) return;
    btnDetalhes->setEnabled(false);
    LimparTotais();
    PortaDoFiltrar porta(*this);
    banco_->Configurar(DadosDosCampos());
    casos::VerificarDia(banco_->Fabrica(), porta, resultado_);
}

// The window is created once and shown again after that. Connecting its signal inside this block
// matters: connected at each opening, one request would run the undo several times.
void TForm1::AbrirCorrecoes() {
    if (!correcoes_) {
        correcoes_ = new TJanelaCorrecoes(this);
        connect(correcoes_, &TJanelaCorrecoes::DesfazerPedido, this, [this](const QString& id) {
            DesfazerCorrecao(id.toStdString());
            // Refreshed whatever came of it, an undo that was cancelled or failed included.
            correcoes_->Atualizar();
        });
    }
    correcoes_->Atualizar();
    correcoes_->show();
    correcoes_->raise();
}

void TForm1::AbrirSobreABase() {
    // A connection of its own: what the last "Filtrar" left for "Corrigir" stays as it is.
    const DadosDeConexao dados = DadosDosCampos();
    DescricaoDaBase descricao;
    SemTravarAJanela([&] { descricao = casos::DescreverBase(*NovaFabrica(dados)); });
    const QString texto = QString::fromStdString(TextoDaDescricao(dados.destino, descricao));
    if (!sobreABase_) sobreABase_ = new JanelaSobreABase(this);
    sobreABase_->Mostrar(texto);
    sobreABase_->show();
    sobreABase_->raise();
    sobreABase_->activateWindow();
}

void TForm1::Conectando(const Destino& destino, const std::function<void()>& ligar) {
    conectando_ = QString::fromUtf8("Conectando a %1:%2…").arg(QString::fromStdString(destino.host)).arg(destino.porta);
    AtualizarSituacao();
    const auto fim = qScopeGuard([this] {
        conectando_.clear();
        AtualizarSituacao();
    });
    SemTravarAJanela(ligar);
}

DadosDeConexao TForm1::DadosDosCampos() const {
    return {{edtHostNameDestino->text().toStdString(), PortaDoTexto(lbledtiPorta->text().toStdString()),
             edtDBDestino->text().toStdString(), edtUsuarioDestino->text().toStdString()},
            edtSenhaDestino->text().toStdString(),
            seguranca_};
}

void TForm1::DefinirSeguranca(const SegurancaDaConexao& s) {
    seguranca_ = s;
    // The caption row has room for the mode, not for the words "Conexão segura", the dialog's title.
    btnSeguranca->setText(QString::fromUtf8("TLS: %1…").arg(QString::fromUtf8(NomeDoModoTls(s.modo))));
    btnSeguranca->adjustSize();
    btnSeguranca->setGeometry(633 - btnSeguranca->width(), 1, btnSeguranca->width(), 18);
}

bool TForm1::AbrirDia(const QString& serie, QDate dia, Regra regra) {
    edtNumero->setText(serie);
    DateTimePicker1->setDate(dia);
    rgIAT->SetItemIndex(regra == Regra::Arredondamento ? 0 : 1);
    return Executar(&TForm1::Button1Click);
}

namespace {

// The confirmation box of undoing, with what it writes back; for a record not sealed by this
// installation as it is, its own box, whose confirmation is the user's choice.
class PortaDoDesfazer : public casos::PortaDoDesfazer {
public:
    bool Confirmar(const RegistroDeCorrecao& registro, bool semSelo) override {
        return ConfirmarDesfazer(TextoDoDesfazer(registro), semSelo);
    }
};

}  // namespace

void TForm1::DesfazerCorrecao(const std::string& id) {
    casos::ResultadoDoDesfazer desfeito;
    Executar([&] {
        banco_->Configurar(DadosDosCampos());
        PortaDoDesfazer porta;
        desfeito = casos::DesfazerCorrecao(banco_->Fabrica(), id, porta);
        if (!desfeito.confirmado) return;
        const RegistroDeCorrecao& registro = desfeito.registro;
        const Desfazimento& d = desfeito.desfazimento;
        if (d.naoAplicada) MostrarMensagem(QString::fromStdString(TextoDeNaoAplicada(registro)));
        if (d.jaDesfeita) MostrarMensagem(QString::fromStdString(TextoDeJaDesfeita(registro)));
        if (!d.registroNaoAtualizado.empty()) throw Erro(d.registroNaoAtualizado);
        if (d.feito || d.naoAplicada || d.jaDesfeita) return;
        throw Erro(TextoDeNadaDesfeito(registro, d));
    });
    if (!desfeito.desfazimento.feito) return;
    const RegistroDeCorrecao& registro = desfeito.registro;
    const QString desfeita = QString::fromStdString(TextoDeDesfeita(registro));
    MostrarMensagem(desfeita);
    // The undoing, then the day it shows, is the last action; an error of that "Filtrar" replaces it.
    if (AbrirDia(QString::fromStdString(registro.plano.dia.serie), ParaQDate(registro.plano.dia.dia),
                 registro.plano.regra))
        Informar(desfeita);
}

// Writes the texts and stores the verdict colours without painting them. The caller sets
// entradasDosTotais_ and then calls PintarTotais, which knows whether the totals still match the
// fields.
void TForm1::MostrarTotais(const Resultado& r) {
    struct Campos {
        QLineEdit* ecf;
        QLineEdit* calculado;
        QLabel* diferenca;
    };
    // The rows must follow the order of Total, since k indexes both this table and the totals of
    // the result.
    const Campos campos[kTotais] = {{edtVBECF, edtVB, lVB},
                                    {edtCanECF, edtCan, lCanc},
                                    {edtDescECF, edtDesc, lDesc},
                                    {edtAcresECF, edtAcres, lAcres},
                                    {edtLiquidoECF, edtLiquido, lLiquido}};
    for (int k = 0; k < kTotais; ++k) campos[k].ecf->setText(Texto(r.totaisReducao[k]));
    for (int k = 0; k < kTotais; ++k) campos[k].calculado->setText(Texto(r.totaisItens[k]));
    for (int k = 0; k < kTotais; ++k) coresDosTotais_[k] = CorDoVeredito(r.VereditoDe(static_cast<Total>(k)));
    for (int k = 0; k < kTotais; ++k) EscreverDiferenca(campos[k].diferenca, Texto(r.Diferenca(static_cast<Total>(k))));
    totaisSaoZeros_ = false;
}

// For a day without a reduction: zeros in all the fields, marked so that they are not taken for
// totals that agree.
void TForm1::MostrarZeros() {
    const QString zero = Texto(Currency());
    QLineEdit* ecf[] = {edtVBECF, edtCanECF, edtDescECF, edtAcresECF, edtLiquidoECF};
    QLineEdit* calculados[] = {edtVB, edtCan, edtDesc, edtAcres, edtLiquido};
    for (QLineEdit* c : ecf) c->setText(zero);
    for (QLineEdit* c : calculados) c->setText(zero);
    for (QLabel* l : {lVB, lCanc, lDesc, lAcres, lLiquido}) EscreverDiferenca(l, zero);
    totaisSaoZeros_ = true;
}

void TForm1::LimparTotais() {
    for (QLineEdit* c :
         {edtVBECF, edtCanECF, edtDescECF, edtAcresECF, edtLiquidoECF, edtVB, edtCan, edtDesc, edtAcres, edtLiquido})
        c->clear();
    for (QLabel* l : {lVB, lCanc, lDesc, lAcres, lLiquido}) EscreverDiferenca(l, {});
    entradasDosTotais_.reset();
    totaisSaoZeros_ = false;
    descricaoDosTotais_.clear();
    MostrarFaltando({}, false);
    PintarTotais();
}

void TForm1::MostrarFaltando(const Resultado& r, bool procurados) {
    QStringList numeros;
    for (const std::int64_t ccf : CcfsFaltando(r)) numeros << QString::number(ccf);
    lblFaltando->setText(!procurados         ? QString()
                         : numeros.isEmpty() ? QString::fromUtf8("Cupons faltando: nenhum")
                                             : QString::fromUtf8("Cupons faltando: %1").arg(numeros.join(", ")));
    btnCopiarFaltando->setEnabled(!numeros.isEmpty());
}

// Trimmed both when the totals are stored and when they are compared, so a blank typed after the
// number does not turn them grey.
QString TForm1::NumeroDigitado() const {
    return QString::fromStdString(SemBrancosNasPontas(edtNumero->text().toStdString()));
}

TForm1::Entradas TForm1::EntradasDaJanela() const {
    return {NumeroDigitado(), DateTimePicker1->date(),
            rgIAT->ItemIndex() == 0 ? Regra::Arredondamento : Regra::Truncamento};
}

void TForm1::PintarTotais() {
    const bool cinza = entradasDosTotais_ && (totaisSaoZeros_ || *entradasDosTotais_ != EntradasDaJanela());
    const bool vereditos = entradasDosTotais_ && !cinza;
    QLineEdit* ecf[] = {edtVBECF, edtCanECF, edtDescECF, edtAcresECF, edtLiquidoECF};
    QLineEdit* calculados[] = {edtVB, edtCan, edtDesc, edtAcres, edtLiquido};
    QLabel* diferencas[] = {lVB, lCanc, lDesc, lAcres, lLiquido};
    for (int k = 0; k < kTotais; ++k) {
        PintarTexto(ecf[k], cinza ? clDesatualizado : palette().color(QPalette::Text));
        PintarTexto(calculados[k], cinza       ? clDesatualizado
                                   : vereditos ? coresDosTotais_[k]
                                               : palette().color(QPalette::Text));
        PintarRotulo(diferencas[k], cinza ? clDesatualizado : palette().color(QPalette::WindowText));
    }
    PintarRotulo(lblFaltando, cinza ? clDesatualizado : palette().color(QPalette::WindowText));
    AtualizarSituacao();
}

void TForm1::AtualizarSituacao() {
    QString texto = descricaoDosTotais_;
    if (!conectando_.isEmpty()) {
        texto = conectando_;
    } else if (!evento_.isEmpty()) {
        texto = evento_;
    } else if (entradasDosTotais_ && *entradasDosTotais_ != EntradasDaJanela()) {
        texto = QString::fromUtf8("Em cinza, os totais de %1 em %2 (%3): pressione Filtrar para os da janela.")
                    .arg(entradasDosTotais_->numero, entradasDosTotais_->dia.toString("dd/MM/yyyy"),
                         QString::fromUtf8(NomeDaRegra(entradasDosTotais_->regra)));
    }
    lblSituacao->setText(texto);
}

void TForm1::Informar(const QString& evento) {
    evento_ = evento;
    AtualizarSituacao();
}

// The window's side of a correction: the preview in "Confirmar correção", the printer's file read
// on a thread of its own.
class TForm1::PortaDoCorrigir : public casos::PortaDaCorrecao {
public:
    explicit PortaDoCorrigir(const TForm1& janela) : j_(janela) {}
    RespostaDaPrevia Confirmar(const casos::PreviaAConfirmar& previa) override {
        return ConfirmarCorrecao(j_.Previa(previa));
    }
    void Aguardar(const std::function<void()>& passo) override { SemTravarAJanela(passo); }

private:
    const TForm1& j_;
};

void TForm1::Button2Click() {
    casos::ResultadoDaCorrecao r;
    Corrigir([&](casos::PortaDaCorrecao& porta) { casos::CorrigirDia(banco_->Fabrica(), resultado_, porta, r); }, r);
}

bool TForm1::CorrigirPeloArquivo(const QString& caminho, const DiaDeEcf& dia, Regra regra) {
    casos::ResultadoDaCorrecao r;
    Executar([&] {
        // The window names the day being corrected, and "Filtrar" shows it after.
        edtNumero->setText(QString::fromStdString(dia.serie));
        DateTimePicker1->setDate(ParaQDate(dia.dia));
        rgIAT->SetItemIndex(regra == Regra::Arredondamento ? 0 : 1);
        banco_->Configurar(DadosDosCampos());
        const casos::PedidoPeloArquivo pedido{dia, QDir::toNativeSeparators(caminho).toStdString(),
                                              std::filesystem::path(caminho.toStdString()).filename().string()};
        Corrigir(
            [&](casos::PortaDaCorrecao& porta) { casos::CorrigirPeloArquivo(banco_->Fabrica(), pedido, porta, r); }, r);
    });
    return r.desfecho == casos::DesfechoDaCorrecao::Aplicada;
}

void TForm1::Corrigir(const std::function<void(casos::PortaDaCorrecao&)>& corrigir, casos::ResultadoDaCorrecao& r) {
    std::exception_ptr erro;
    bool incerto = false;
    try {
        PortaDoCorrigir porta(*this);
        corrigir(porta);
        switch (r.desfecho) {
            case casos::DesfechoDaCorrecao::DadosOk: MostrarMensagem("Dados Ok"); break;
            // Cancelled: nothing was written, and the window keeps what it shows.
            case casos::DesfechoDaCorrecao::Cancelada: return;
            // The closing "Filtrar" checks the day by the rule that agrees.
            case casos::DesfechoDaCorrecao::MudarRegra:
                rgIAT->SetItemIndex(r.registro.plano.regra == Regra::Arredondamento ? 1 : 0);
                break;
            default: break;
        }
    } catch (const Erro& e) {
        if (!r.iniciada) throw;
        incerto = e.Tipo() == TipoErro::Incerto;
        erro = std::current_exception();
    } catch (...) {
        if (!r.iniciada) throw;
        erro = std::current_exception();
    }
    try {
        Button1Click();
    } catch (...) {
        // Whether the correction is in the database, or that its record is stale, must reach the
        // user even when the closing Filtrar fails too (the server being out of reach, as it said).
        if (!incerto && r.registroNaoAtualizado.empty()) throw;
    }
    // Said after the "Filtrar" that shows the corrected day, which clears the status line.
    if (r.desfecho == casos::DesfechoDaCorrecao::Aplicada)
        Informar(QString::fromUtf8("Correção aplicada; registro %1 (Correções… para desfazê-la).")
                     .arg(QString::fromStdString(r.registro.id)));
    if (erro) std::rethrow_exception(erro);
    if (!r.registroNaoAtualizado.empty()) throw Erro(r.registroNaoAtualizado);
}

void TForm1::AbrirDetalhes() {
    Detalhes d = casos::DetalharDia(banco_->Fabrica(), resultado_);
    if (!janelaDetalhes_) janelaDetalhes_ = new JanelaDetalhes(this);
    janelaDetalhes_->Mostrar(std::move(d));
    janelaDetalhes_->show();
    janelaDetalhes_->raise();
    janelaDetalhes_->activateWindow();
}

PreviaDaCorrecao TForm1::Previa(const casos::PreviaAConfirmar& previa) const {
    const PlanoDeCorrecao& plano = previa.plano;
    PreviaDaCorrecao p;
    p.titulo = QString::fromStdString(TituloDaPrevisao(plano));
    if (const QString aviso = AvisoDeCampos(plano.dia, plano.regra); !aviso.isEmpty()) p.avisos << aviso;
    for (const std::string& a : AvisosDaPrevisao(plano, previa.previsao)) p.avisos << QString::fromStdString(a);
    for (const std::string& c : CausasEmTexto(plano)) p.causas << QString::fromStdString(c);
    for (const std::string& l : TabelaDaPrevisao(plano, previa.previsao)) p.tabela << QString::fromStdString(l);
    p.corrigir = previa.corrigir;
    p.forcar = previa.forcar;
    if (previa.mudarRegra)
        p.mudarRegra = QString::fromUtf8("Mudar o IAT para %1 e filtrar")
                           .arg(QString::fromUtf8(NomeDaRegra(OutraRegra(plano.regra))));
    return p;
}

QString TForm1::AvisoDeCampos(const DiaDeEcf& dia, Regra regra) const {
    const bool mesmoDia = DateTimePicker1->date() == ParaQDate(dia.dia);
    const Regra naJanela = rgIAT->ItemIndex() == 0 ? Regra::Arredondamento : Regra::Truncamento;
    if (NumeroDigitado().toStdString() == dia.serie && mesmoDia && naJanela == regra) return {};
    return QString::fromUtf8("Atenção: o número de fabricação, a data ou o IAT da janela mudaram desde o último "
                             "\"Filtrar\"; a correção é a do ECF e dia acima.");
}
