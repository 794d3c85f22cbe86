#pragma once

#include <QDialog>

#include "DadosDeConexao.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

// "Conexão segura": the connection's TLS mode, each with what it does, and the CA file that
// verifies the server's certificate (unused under "Não").
class DialogoSeguranca : public QDialog {
    Q_OBJECT

public:
    DialogoSeguranca(const SegurancaDaConexao& atual, QWidget* pai = nullptr);

    QRadioButton* rbExigir;
    QRadioButton* rbSeHouver;
    QRadioButton* rbNao;
    QLineEdit* edtArquivoCa;
    // Asks for the CA file through the program's open dialog.
    QPushButton* btnProcurar;

    // The settings as the dialog holds them now; the file's name without the blanks around it.
    SegurancaDaConexao Escolhida() const;

private:
    void AjustarArquivo();
};
