#include "Caixas.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "Cursor.h"

namespace {

void CaixaPadrao(TipoCaixa tipo, const QString& titulo, const QString& texto) {
    // A box shown while an action runs takes clicks: the busy cursor gives way to the arrow over it.
    const CursorSobreposto seta(Qt::ArrowCursor);
    QMessageBox caixa(tipo == TipoCaixa::Erro ? QMessageBox::Critical : QMessageBox::NoIcon, titulo, texto,
                      QMessageBox::Ok);
    // A value from the database may look like markup; the error and its hint stay two plain lines.
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
}

Caixa& CaixaAtual() {
    static Caixa atual = CaixaPadrao;
    return atual;
}

}  // namespace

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

void MostrarErro(const QString& mensagem, const QString& dica) {
    QString texto = mensagem;
    // A message that already ends in a full stop, a blank, a line break or the like keeps its end.
    if (!texto.isEmpty() && texto.back().unicode() > u'.') texto += u'.';
    if (!dica.isEmpty()) texto += u'\n' + dica;
    CaixaAtual()(TipoCaixa::Erro, TituloDoPrograma(), texto);
}
