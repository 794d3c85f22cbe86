#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Every modal box of the program goes through one replaceable function, so that tests can
// read what a user would see without a window blocking them.
enum class TipoCaixa { Mensagem, Erro };
using Caixa = std::function<void(TipoCaixa tipo, const QString& titulo, const QString& texto)>;

// Installs another box function and gives back the one it replaces.
Caixa TrocarCaixa(Caixa nova);

// The text of an error as the error box shows it: a closing full stop where it lacks one.
QString TextoDoErro(const QString& mensagem);

// The "save as" dialog, replaceable like the boxes: gives the chosen path, or an empty text when
// the user gives up. `filtro` comes in as the suggested filter and goes out as the chosen one.
using EscolhaDeArquivo =
    std::function<QString(const QString& titulo, const QString& sugestao, const QStringList& filtros, QString& filtro)>;
EscolhaDeArquivo TrocarEscolhaDeArquivo(EscolhaDeArquivo nova);
QString EscolherArquivoParaSalvar(const QString& titulo, const QString& sugestao, const QStringList& filtros,
                                  QString& filtro);

// A modal message with an OK button and no icon.
void MostrarMensagem(const QString& texto);
// The error box: the message with a closing full stop where it lacks one, the error icon.
void MostrarErro(const QString& mensagem);

// The program's file name without folder and extension, capitalised: "Verificaecf".
QString TituloDoPrograma();
