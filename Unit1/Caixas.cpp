#include "Caixas.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

void CaixaPadrao(TipoCaixa tipo, const QString& titulo, const QString& texto) {
    QMessageBox caixa(tipo == TipoCaixa::Erro ? QMessageBox::Critical : QMessageBox::NoIcon, titulo, texto,
                      QMessageBox::Ok);
    caixa.exec();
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
    return EscolhaAtual()(titulo, sugestao, filtro);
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

void MostrarErro(const QString& mensagem) {
    QString texto = mensagem;
    // A message that already ends in a full stop, a blank, a line break or the like keeps its end.
    if (!texto.isEmpty() && texto.back().unicode() > u'.') texto += u'.';
    CaixaAtual()(TipoCaixa::Erro, TituloDoPrograma(), texto);
}
