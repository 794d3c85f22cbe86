#pragma once

#include <vector>

#include <QWidget>

#include "Registro.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "Correções": the corrections recorded on this computer, newest first, each with its id, time
// (dd/mm/aaaa hh:mm), kind, state and seal, the changes of the one selected, and "Desfazer" for
// it; under them every file of the folder that cannot be used, and why. Undoing is the main
// window's: this window only asks for it. "Fechar" or Escape closes it.
class TJanelaCorrecoes : public QWidget {
    Q_OBJECT

public:
    explicit TJanelaCorrecoes(QWidget* pai);
    // Reads the records again, keeping the selection where it can.
    void Atualizar();

    QTableWidget* tabela;
    QPlainTextEdit* alteracoes;
    QPushButton* btnDesfazer;
    QPushButton* btnFechar;

signals:
    void DesfazerPedido(const QString& id);

private:
    void MostrarSelecionado();
    // The records, then the files of the folder that are not records the program can use.
    ConteudoDaPasta pasta_;
};
