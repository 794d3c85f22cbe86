#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Every modal box of the program goes through one replaceable function, so that tests can
// read what a user would see without a window blocking them.
// A confirmation asks before an action: its answer is true for "Confirmar", false for "Cancelar"
// or Escape; the answer of the other kinds means nothing.
enum class TipoCaixa { Mensagem, Erro, Confirmacao };
using Caixa = std::function<bool(TipoCaixa tipo, const QString& titulo, const QString& texto)>;

// Installs another box function and gives back the one it replaces.
Caixa TrocarCaixa(Caixa nova);

// The text of an error as the error box shows it: a closing full stop where it lacks one, and the
// hint, if any, on a line under it.
QString TextoDoErro(const QString& mensagem, const QString& dica = {});

// A modal message with an OK button and no icon.
void MostrarMensagem(const QString& texto);
// The error box: the message with a closing full stop where it lacks one, the error icon, and
// under it, when there is one, the line that tells what to check.
void MostrarErro(const QString& mensagem, const QString& dica = {});

// The preview of a correction as "Confirmar correção" shows it: the warnings first, then why the
// totals differ, then the table of writes and totals.
struct PreviaDaCorrecao {
    QString titulo;
    QStringList avisos;
    QStringList causas;
    QStringList tabela;
    // Which choices it offers: the plan's writes, and the first qualifying rows on purpose.
    bool corrigir = true;
    bool forcar = false;
    // The whole preview as plain lines, as tests and the clipboard read it.
    QString Texto() const;
};
enum class RespostaDaPrevia { Cancelar, Corrigir, CorrigirMesmoAssim };
using Previa = std::function<RespostaDaPrevia(const PreviaDaCorrecao&)>;
Previa TrocarPrevia(Previa nova);

// The modal "Confirmar correção": "Cancelar" (the default, and Escape), "Corrigir" and, where
// offered, "Corrigir mesmo assim", which is never the default.
RespostaDaPrevia ConfirmarCorrecao(const PreviaDaCorrecao& previa);

// The file a save dialog gives, or empty when the user cancels it. Replaceable like the boxes, so
// that tests name the file themselves.
using EscolhaDeArquivo = std::function<QString(const QString& titulo, const QString& sugestao, const QString& filtro)>;
EscolhaDeArquivo TrocarEscolhaDeArquivo(EscolhaDeArquivo nova);
QString EscolherArquivoParaSalvar(const QString& titulo, const QString& sugestao, const QString& filtro);

// The program's file name without folder and extension, capitalised: "Verificaecf".
QString TituloDoPrograma();
