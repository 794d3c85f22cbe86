#pragma once

#include <functional>

#include <QString>

// Every modal box of the program goes through one replaceable function, so that tests can
// read what a user would see without a window blocking them.
enum class TipoCaixa { Mensagem, Erro };
using Caixa = std::function<void(TipoCaixa tipo, const QString& titulo, const QString& texto)>;

// Installs another box function and gives back the one it replaces.
Caixa TrocarCaixa(Caixa nova);

// A modal message with an OK button and no icon.
void MostrarMensagem(const QString& texto);
// The error box: the message with a closing full stop where it lacks one, the error icon.
void MostrarErro(const QString& mensagem);

// The file a save dialog gives, or empty when the user cancels it. Replaceable like the boxes, so
// that tests name the file themselves.
using EscolhaDeArquivo = std::function<QString(const QString& titulo, const QString& sugestao, const QString& filtro)>;
EscolhaDeArquivo TrocarEscolhaDeArquivo(EscolhaDeArquivo nova);
QString EscolherArquivoParaSalvar(const QString& titulo, const QString& sugestao, const QString& filtro);

// The program's file name without folder and extension, capitalised: "Verificaecf".
QString TituloDoPrograma();
