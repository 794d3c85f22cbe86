#include "Caixas.h"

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
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include "Cursor.h"

namespace {

// The settings key of the folder of the last file saved.
const char* const kUltimaPasta = "arquivos/ultimaPasta";
const QString kDesfazerCorrecao = QString::fromUtf8("Desfazer correção");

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
        return Confirmar(titulo, texto, titulo == kDesfazerCorrecao ? "Desfazer" : "Corrigir");
    QMessageBox caixa(tipo == TipoCaixa::Erro ? QMessageBox::Critical : QMessageBox::NoIcon, titulo, texto,
                      QMessageBox::Ok);
    // A value from the database may look like markup; the error and its hint stay two plain lines.
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
    return true;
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

}  // namespace

EscolhaDeArquivo TrocarEscolhaDeArquivo(EscolhaDeArquivo nova) {
    EscolhaDeArquivo antiga = std::move(EscolhaAtual());
    EscolhaAtual() = std::move(nova);
    return antiga;
}

QString EscolherArquivoParaSalvar(const QString& titulo, const QString& sugestao, const QString& filtro) {
    QSettings configuracoes(QSettings::UserScope, "verificaecf", "verificaecf");
    QString pasta = configuracoes.value(kUltimaPasta).toString();
    if (pasta.isEmpty() || !QDir(pasta).exists())
        pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A desktop without a Documents folder: the home folder, never the program's.
    if (!QDir(pasta).exists()) pasta = QDir::homePath();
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
    nome = nome.left(nome.indexOf('.') < 0 ? nome.size() : nome.indexOf('.'));
    if (nome.isEmpty()) return nome;
    return nome.left(1).toUpper() + nome.mid(1).toLower();
}

void MostrarMensagem(const QString& texto) { CaixaAtual()(TipoCaixa::Mensagem, TituloDoPrograma(), texto); }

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

bool ConfirmarCorrecao(const QString& texto) {
    return CaixaAtual()(TipoCaixa::Confirmacao, QString::fromUtf8("Confirmar correção"), texto);
}

bool ConfirmarDesfazer(const QString& texto) {
    return CaixaAtual()(TipoCaixa::Confirmacao, kDesfazerCorrecao, texto);
}
