/*
 * Builds the program's modal boxes and the texts they show, and lets each box be replaced by
 * another function. A call such as MostrarErro or ConfirmarDesfazer prepares its arguments and
 * runs whatever function sits in a static slot; at the start that slot holds the real dialog, and
 * the matching Trocar function swaps it and returns the old one. The file choosers also use the
 * settings: each reads its own last folder before the dialog opens and writes the new one after
 * it, unless the user cancelled.
 */
#include "Caixas.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>

#include "Configuracoes.h"
#include "Cursor.h"
#include "DialogoSeguranca.h"

namespace {

// The settings keys of the folders of the last file saved and of the last file opened.
const char* const kUltimaPasta = "arquivos/ultimaPasta";
const char* const kUltimaPastaAberta = "arquivos/ultimaPastaAberta";
// These titles are also keys: ConfirmarDesfazer sends one of them and CaixaPadrao compares with
// both to pick the button's caption, so both places must use the same constants.
const QString kDesfazerCorrecao = QString::fromUtf8("Desfazer correção");
const QString kDesfazerSemSelo = QString::fromUtf8("Desfazer correção sem selo");

// exec blocks until the dialog closes, which is why the button handlers may capture the local
// answer by reference. The widgets have the dialog as parent and go with it when the function
// returns.
RespostaDaPrevia MostrarPrevia(const PreviaDaCorrecao& p) {
    const CursorSobreposto seta(Qt::ArrowCursor);
    QDialog dialogo;
    dialogo.setObjectName("ConfirmarCorrecao");
    dialogo.setWindowTitle(QString::fromUtf8("Confirmar correção"));
    auto* coluna = new QVBoxLayout(&dialogo);
    auto* titulo = new QLabel(p.titulo, &dialogo);
    titulo->setTextFormat(Qt::PlainText);
    coluna->addWidget(titulo);
    // Warnings above everything, wrapped and in bold: the one that matters most is never cut.
    for (const QString& a : p.avisos) {
        auto* aviso = new QLabel(a, &dialogo);
        aviso->setObjectName("aviso");
        aviso->setTextFormat(Qt::PlainText);
        aviso->setWordWrap(true);
        QFont negrito = aviso->font();
        negrito.setBold(true);
        aviso->setFont(negrito);
        coluna->addWidget(aviso);
    }
    if (!p.causas.isEmpty()) {
        auto* cabecalho = new QLabel(QString::fromUtf8("Por que difere"), &dialogo);
        QFont negrito = cabecalho->font();
        negrito.setBold(true);
        cabecalho->setFont(negrito);
        coluna->addWidget(cabecalho);
        // The first bullet is put in front by hand because join writes only between items: causes
        // A and B give "• A", a line break and "• B".
        auto* causas = new QLabel(QString::fromUtf8("• ") + p.causas.join(QString::fromUtf8("\n• ")), &dialogo);
        causas->setObjectName("causas");
        causas->setTextFormat(Qt::PlainText);
        causas->setWordWrap(true);
        coluna->addWidget(causas);
    }
    auto* tabela = new QPlainTextEdit(p.tabela.join('\n'), &dialogo);
    tabela->setReadOnly(true);
    tabela->setLineWrapMode(QPlainTextEdit::NoWrap);
    tabela->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Wide enough for its longest line, so that the table never needs scrolling sideways.
    int largura = 0;
    // Measured after the fixed font is set, since the width depends on it. A longest line of 900
    // pixels gives a minimum width of 940, one of 500 keeps 720.
    for (const QString& l : p.tabela) largura = std::max(largura, tabela->fontMetrics().horizontalAdvance(l));
    tabela->setMinimumSize(std::max(720, largura + 40), 300);
    coluna->addWidget(tabela);
    auto* botoes = new QDialogButtonBox(&dialogo);
    // The accepting buttons all end the dialog in the same way, so the handler of each records
    // which one was clicked.
    RespostaDaPrevia resposta = RespostaDaPrevia::Cancelar;
    if (p.corrigir)
        QObject::connect(botoes->addButton(QString::fromUtf8("Corrigir"), QDialogButtonBox::AcceptRole),
                         &QPushButton::clicked, [&] { resposta = RespostaDaPrevia::Corrigir; });
    if (!p.mudarRegra.isEmpty()) {
        QPushButton* mudar = botoes->addButton(p.mudarRegra, QDialogButtonBox::AcceptRole);
        mudar->setObjectName("mudarRegra");
        // Without auto-default, Enter does not press this button even while it has the focus; the
        // key goes to the dialog's default, "Cancelar".
        mudar->setAutoDefault(false);
        QObject::connect(mudar, &QPushButton::clicked, [&] { resposta = RespostaDaPrevia::MudarRegra; });
    }
    if (p.forcar) {
        QPushButton* forcar =
            botoes->addButton(QString::fromUtf8("Corrigir mesmo assim"), QDialogButtonBox::AcceptRole);
        forcar->setAutoDefault(false);
        QObject::connect(forcar, &QPushButton::clicked, [&] { resposta = RespostaDaPrevia::CorrigirMesmoAssim; });
    }
    // The default is set by hand because a button box without one makes its first accepting button
    // the default when shown, and Enter would then confirm.
    botoes->addButton(QString::fromUtf8("Cancelar"), QDialogButtonBox::RejectRole)->setDefault(true);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    coluna->addWidget(botoes);
    if (dialogo.exec() != QDialog::Accepted) return RespostaDaPrevia::Cancelar;
    return resposta;
}

// Asks about a text of many lines in a read-only box and is true only for the `acao` button;
// "Cancelar", Escape and closing the window all give false.
bool Confirmar(const QString& titulo, const QString& texto, const QString& acao) {
    QDialog dialogo;
    dialogo.setWindowTitle(titulo);
    auto* coluna = new QVBoxLayout(&dialogo);
    auto* lista = new QPlainTextEdit(texto, &dialogo);
    lista->setReadOnly(true);
    lista->setLineWrapMode(QPlainTextEdit::NoWrap);
    lista->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lista->setMinimumSize(720, 320);
    coluna->addWidget(lista);
    auto* botoes = new QDialogButtonBox(&dialogo);
    botoes->addButton(acao, QDialogButtonBox::AcceptRole);
    botoes->addButton(QString::fromUtf8("Cancelar"), QDialogButtonBox::RejectRole)->setDefault(true);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    coluna->addWidget(botoes);
    return dialogo.exec() == QDialog::Accepted;
}

bool CaixaPadrao(TipoCaixa tipo, const QString& titulo, const QString& texto) {
    // A box shown while an action runs takes clicks: the busy cursor gives way to the arrow over it.
    const CursorSobreposto seta(Qt::ArrowCursor);
    if (tipo == TipoCaixa::Confirmacao)
        return Confirmar(titulo, texto,
                         titulo == kDesfazerCorrecao  ? "Desfazer"
                         : titulo == kDesfazerSemSelo ? "Desfazer assim mesmo"
                                                      : "Confirmar");
    QMessageBox caixa(tipo == TipoCaixa::Erro ? QMessageBox::Critical : QMessageBox::NoIcon, titulo, texto,
                      QMessageBox::Ok);
    // A value from the database may look like markup; the error and its hint stay two plain lines.
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
    return true;
}

// Each slot is a static inside a function, so it is filled on first use, even if that comes while
// another source file's statics are being built. No lock guards a later swap, so swaps and calls
// belong on one thread.
Previa& PreviaAtual() {
    static Previa atual = MostrarPrevia;
    return atual;
}

Caixa& CaixaAtual() {
    static Caixa atual = CaixaPadrao;
    return atual;
}

EscolhaDeArquivo& EscolhaAtual() {
    static EscolhaDeArquivo atual = [](const QString& titulo, const QString& sugestao, const QString& filtro) {
        return QFileDialog::getSaveFileName(nullptr, titulo, sugestao, filtro);
    };
    return atual;
}

EscolhaDeArquivoParaAbrir& AberturaAtual() {
    static EscolhaDeArquivoParaAbrir atual = [](const QString& titulo, const QString& pasta, const QString& filtro) {
        return QFileDialog::getOpenFileName(nullptr, titulo, pasta, filtro);
    };
    return atual;
}

EscolhaDeSeguranca& SegurancaAtual() {
    static EscolhaDeSeguranca atual = [](const SegurancaDaConexao& s) -> std::optional<SegurancaDaConexao> {
        DialogoSeguranca dialogo(s);
        if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
        return dialogo.Escolhida();
    };
    return atual;
}

// The folder a dialog opens in: the one kept under `chave` while it exists, else Documents, else home.
QString PastaLembrada(const QSettings& configuracoes, const char* chave) {
    QString pasta = configuracoes.value(chave).toString();
    // An empty path is tested apart because QDir takes it as the current directory, which exists,
    // and the dialog would open there.
    if (pasta.isEmpty() || !QDir(pasta).exists())
        pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A desktop without a Documents folder: the home folder, never the program's.
    if (!QDir(pasta).exists()) pasta = QDir::homePath();
    return pasta;
}

}  // namespace

// The slot is empty between the two moves. If an empty function is installed, the next call
// through the slot throws std::bad_function_call. The caller keeps the returned function to put it
// back later.
EscolhaDeArquivoParaAbrir TrocarEscolhaDeArquivoParaAbrir(EscolhaDeArquivoParaAbrir nova) {
    EscolhaDeArquivoParaAbrir antiga = std::move(AberturaAtual());
    AberturaAtual() = std::move(nova);
    return antiga;
}

QString EscolherArquivoParaAbrir(const QString& titulo, const QString& filtro) {
    Configuracoes configuracoes;
    const QString caminho = AberturaAtual()(titulo, PastaLembrada(configuracoes, kUltimaPastaAberta), filtro);
    // Only the folder is kept, made absolute so that it means the same wherever the program starts
    // next. An empty path is a cancel and leaves the old folder.
    if (!caminho.isEmpty()) configuracoes.setValue(kUltimaPastaAberta, QFileInfo(caminho).absolutePath());
    return caminho;
}

EscolhaDeSeguranca TrocarEscolhaDeSeguranca(EscolhaDeSeguranca nova) {
    EscolhaDeSeguranca antiga = std::move(SegurancaAtual());
    SegurancaAtual() = std::move(nova);
    return antiga;
}

std::optional<SegurancaDaConexao> EscolherSeguranca(const SegurancaDaConexao& atual) { return SegurancaAtual()(atual); }

EscolhaDeArquivo TrocarEscolhaDeArquivo(EscolhaDeArquivo nova) {
    EscolhaDeArquivo antiga = std::move(EscolhaAtual());
    EscolhaAtual() = std::move(nova);
    return antiga;
}

QString EscolherArquivoParaSalvar(const QString& titulo, const QString& sugestao, const QString& filtro) {
    Configuracoes configuracoes;
    const QString pasta = PastaLembrada(configuracoes, kUltimaPasta);
    // Folder and suggested name become one path: "dia.txt" with /dados remembered opens the dialog
    // at /dados/dia.txt.
    const QString caminho = EscolhaAtual()(titulo, QDir(pasta).filePath(sugestao), filtro);
    if (!caminho.isEmpty()) configuracoes.setValue(kUltimaPasta, QFileInfo(caminho).absolutePath());
    return caminho;
}

QString TextoDoArquivoSalvo(const QString& caminho) {
    return QString::fromUtf8("Relatório salvo em %1")
        .arg(QDir::toNativeSeparators(QFileInfo(caminho).absoluteFilePath()));
}

Caixa TrocarCaixa(Caixa nova) {
    Caixa antiga = std::move(CaixaAtual());
    CaixaAtual() = std::move(nova);
    return antiga;
}

QString TituloDoPrograma() {
    QString nome = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Cut at the first dot, not the last: "verificaecf.1.exe" gives "verificaecf" and then
    // "Verificaecf". A name without a dot stays whole.
    nome = nome.left(nome.indexOf('.') < 0 ? nome.size() : nome.indexOf('.'));
    if (nome.isEmpty()) return nome;
    return nome.left(1).toUpper() + nome.mid(1).toLower();
}

void MostrarMensagem(const QString& texto) { CaixaAtual()(TipoCaixa::Mensagem, TituloDoPrograma(), texto); }

// The message "Falha ao conectar" with the hint "Confira a porta" becomes "Falha ao conectar."
// and, on the next line, "Confira a porta", which gets no full stop of its own.
QString TextoDoErro(const QString& mensagem, const QString& dica) {
    QString texto = mensagem;
    // A message that already ends in a full stop, a blank, a line break or the like keeps its end.
    if (!texto.isEmpty() && texto.back().unicode() > u'.') texto += u'.';
    if (!dica.isEmpty()) texto += u'\n' + dica;
    return texto;
}

void MostrarErro(const QString& mensagem, const QString& dica) {
    CaixaAtual()(TipoCaixa::Erro, TituloDoPrograma(), TextoDoErro(mensagem, dica));
}

// A blank line follows the title and warnings even when there are no warnings, and another closes
// the causes, so the table is always set apart.
QString PreviaDaCorrecao::Texto() const {
    QStringList l{titulo};
    l << avisos << QString();
    if (!causas.isEmpty()) {
        l << QString::fromUtf8("Por que difere");
        for (const QString& c : causas) l << "  " + c;
        l << QString();
    }
    l << tabela;
    return l.join('\n');
}

Previa TrocarPrevia(Previa nova) {
    Previa antiga = std::move(PreviaAtual());
    PreviaAtual() = std::move(nova);
    return antiga;
}

RespostaDaPrevia ConfirmarCorrecao(const PreviaDaCorrecao& previa) { return PreviaAtual()(previa); }

// `semSelo` changes only the title here; the button's caption follows from that title in
// CaixaPadrao.
bool ConfirmarDesfazer(const QString& texto, bool semSelo) {
    return CaixaAtual()(TipoCaixa::Confirmacao, semSelo ? kDesfazerSemSelo : kDesfazerCorrecao, texto);
}
