/*
 * Builds a dialog around one read-only text box. The constructor makes the widgets and wires the
 * buttons, and Mostrar replaces the whole text, which is empty until its first call. The copy
 * button reads the box at the moment of the click, so it takes what the last Mostrar put there.
 */
#include "JanelaSobreABase.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

JanelaSobreABase::JanelaSobreABase(QWidget* pai) : QDialog(pai) {
    setObjectName("JanelaSobreABase");
    setWindowTitle(QString::fromUtf8("Sobre a base"));
    texto = new QPlainTextEdit(this);
    texto->setObjectName("texto");
    texto->setReadOnly(true);
    // The columns of the description line up only in a fixed-width font.
    texto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    btnCopiar = new QPushButton(QString::fromUtf8("Copiar"), this);
    btnCopiar->setObjectName("btnCopiar");
    btnFechar = new QPushButton(QString::fromUtf8("Fechar"), this);
    btnFechar->setObjectName("btnFechar");
    btnFechar->setDefault(true);
    auto* botoes = new QHBoxLayout;
    // The stretch takes the spare width and keeps both buttons at the right edge.
    botoes->addStretch();
    botoes->addWidget(btnCopiar);
    botoes->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(texto);
    layout->addLayout(botoes);
    resize(1060, 560);
    connect(btnCopiar, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(texto->toPlainText()); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::close);
}

void JanelaSobreABase::Mostrar(const QString& t) { texto->setPlainText(t); }
