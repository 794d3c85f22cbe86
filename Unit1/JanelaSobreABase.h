#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Sobre a base": what the database of the connection fields holds of what the program reads (the
// tables and columns, what each optional column allows, the indexes, the key of itens), as
// `verificaecf-cli esquema` prints it. "Copiar" puts the text on the clipboard; "Fechar" or Escape
// closes it.
class JanelaSobreABase : public QDialog {
    Q_OBJECT

public:
    explicit JanelaSobreABase(QWidget* pai);
    void Mostrar(const QString& texto);

    QPlainTextEdit* texto;
    QPushButton* btnCopiar;
    QPushButton* btnFechar;
};
