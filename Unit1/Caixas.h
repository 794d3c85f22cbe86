#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "CorrigirDia.h"
#include "DadosDeConexao.h"

// Every modal box of the program goes through one replaceable function, so that tests can
// read what a user would see without a window blocking them.
// A confirmation asks before an action: its answer is true for its action's button ("Desfazer",
// "Confirmar"), false for "Cancelar" or Escape; the answer of the other kinds means nothing.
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
    // Which choices it offers: the plan's writes, the first qualifying rows on purpose, and the
    // other rule's "Filtrar" (the button's text; empty where not offered).
    bool corrigir = true;
    bool forcar = false;
    QString mudarRegra;
    // The whole preview as plain lines, as tests and the clipboard read it.
    QString Texto() const;
};
using Previa = std::function<RespostaDaPrevia(const PreviaDaCorrecao&)>;
Previa TrocarPrevia(Previa nova);

// The modal "Confirmar correção": "Cancelar" (the default, and Escape), and where offered
// "Corrigir", the other rule's button and "Corrigir mesmo assim", which is never the default.
RespostaDaPrevia ConfirmarCorrecao(const PreviaDaCorrecao& previa);
// The modal "Desfazer correção" with what undoing will write: true when the user confirms it. For a
// record without this installation's seal (`semSelo`) it is "Desfazer correção sem selo", whose
// button says "Desfazer assim mesmo".
bool ConfirmarDesfazer(const QString& texto, bool semSelo = false);

// The file a save dialog gives, or empty when the user cancels it. Replaceable like the boxes, so
// that tests name the file themselves.
using EscolhaDeArquivo = std::function<QString(const QString& titulo, const QString& sugestao, const QString& filtro)>;
EscolhaDeArquivo TrocarEscolhaDeArquivo(EscolhaDeArquivo nova);
// The dialog opens in the folder of the last file saved, at first in the user's Documents folder;
// `sugestao` is the file's name. The folder chosen is kept for the next time.
QString EscolherArquivoParaSalvar(const QString& titulo, const QString& sugestao, const QString& filtro);
// The file an open dialog gives, or empty when the user cancels it: a seam of its own, as the save
// dialog's, so that tests name the file to read.
using EscolhaDeArquivoParaAbrir =
    std::function<QString(const QString& titulo, const QString& pasta, const QString& filtro)>;
EscolhaDeArquivoParaAbrir TrocarEscolhaDeArquivoParaAbrir(EscolhaDeArquivoParaAbrir nova);
// The dialog opens in the folder of the last file opened, at first in the user's Documents folder,
// and keeps the folder chosen for the next time.
QString EscolherArquivoParaAbrir(const QString& titulo, const QString& filtro);
// "Conexão segura": the TLS settings chosen from `atual`, nothing when the user cancels. Replaceable
// like the boxes, so that tests give the answer themselves.
using EscolhaDeSeguranca = std::function<std::optional<SegurancaDaConexao>(const SegurancaDaConexao& atual)>;
EscolhaDeSeguranca TrocarEscolhaDeSeguranca(EscolhaDeSeguranca nova);
std::optional<SegurancaDaConexao> EscolherSeguranca(const SegurancaDaConexao& atual);

// What a window says after writing a file: "Relatório salvo em …".
QString TextoDoArquivoSalvo(const QString& caminho);

// The program's file name without folder and extension, capitalised: "Verificaecf".
QString TituloDoPrograma();
