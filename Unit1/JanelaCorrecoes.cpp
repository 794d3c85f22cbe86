#include "JanelaCorrecoes.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Relatorio.h"
#include "Textos.h"

TJanelaCorrecoes::TJanelaCorrecoes(QWidget* pai) : QWidget(pai, Qt::Window) {
    setObjectName("JanelaCorrecoes");
    setWindowTitle(QString::fromUtf8("Correções"));
    resize(760, 420);
    auto* coluna = new QVBoxLayout(this);
    tabela = new QTableWidget(0, 8, this);
    tabela->setObjectName("tabela");
    tabela->setHorizontalHeaderLabels({QString::fromUtf8("Quando"), "Servidor", "Banco", "ECF", "Dia", "Regra",
                                       QString::fromUtf8("Alterações"), "Estado"});
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    coluna->addWidget(tabela, 2);
    alteracoes = new QPlainTextEdit(this);
    alteracoes->setObjectName("alteracoes");
    alteracoes->setReadOnly(true);
    alteracoes->setLineWrapMode(QPlainTextEdit::NoWrap);
    alteracoes->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    coluna->addWidget(alteracoes, 1);
    auto* linha = new QHBoxLayout;
    linha->addStretch();
    btnDesfazer = new QPushButton("Desfazer", this);
    btnDesfazer->setObjectName("btnDesfazer");
    linha->addWidget(btnDesfazer);
    btnFechar = new QPushButton("Fechar", this);
    btnFechar->setObjectName("btnFechar");
    linha->addWidget(btnFechar);
    coluna->addLayout(linha);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);

    connect(tabela, &QTableWidget::itemSelectionChanged, this, &TJanelaCorrecoes::MostrarSelecionado);
    connect(btnDesfazer, &QPushButton::clicked, this, [this] {
        const int i = tabela->currentRow();
        if (i >= 0 && i < static_cast<int>(registros_.size()))
            emit DesfazerPedido(QString::fromStdString(registros_[static_cast<std::size_t>(i)].id));
    });
}

void TJanelaCorrecoes::Atualizar() {
    const int antes = tabela->currentRow();
    registros_ = ListarRegistros(PastaDeCorrecoes());
    tabela->setRowCount(static_cast<int>(registros_.size()));
    for (int i = 0; i < tabela->rowCount(); ++i) {
        const RegistroDeCorrecao& r = registros_[static_cast<std::size_t>(i)];
        const std::string celulas[] = {r.quando,
                                       r.destino.host + ":" + std::to_string(r.destino.porta),
                                       r.destino.banco,
                                       r.plano.dia.serie,
                                       TextoBrasileiro(r.plano.dia.dia),
                                       NomeDaRegra(r.plano.regra),
                                       std::to_string(r.plano.alteracoes.size()),
                                       NomeDoEstado(r.estado)};
        for (int c = 0; c < 8; ++c) tabela->setItem(i, c, new QTableWidgetItem(QString::fromStdString(celulas[c])));
    }
    // Every column as wide as its widest text, none stretched or cut ("ap…" reads as nothing), and
    // the window wide enough for the whole table, up to the screen's width.
    tabela->resizeColumnsToContents();
    int largura = tabela->horizontalHeader()->length() + 2 * tabela->frameWidth() +
                  tabela->verticalScrollBar()->sizeHint().width() + layout()->contentsMargins().left() +
                  layout()->contentsMargins().right();
    if (const QScreen* tela = screen()) largura = std::min(largura, tela->availableGeometry().width());
    if (width() < largura) resize(largura, height());
    if (tabela->rowCount() > 0) tabela->selectRow(antes >= 0 && antes < tabela->rowCount() ? antes : 0);
    MostrarSelecionado();
}

void TJanelaCorrecoes::MostrarSelecionado() {
    const int i = tabela->currentRow();
    const bool valido = i >= 0 && i < static_cast<int>(registros_.size());
    btnDesfazer->setEnabled(valido && registros_[static_cast<std::size_t>(i)].estado == EstadoDoRegistro::Aplicada);
    if (!valido) {
        alteracoes->clear();
        return;
    }
    const RegistroDeCorrecao& r = registros_[static_cast<std::size_t>(i)];
    QStringList linhas;
    for (const Alteracao& a : r.plano.alteracoes)
        linhas << QString::fromStdString("Item " + a.idItem.ToString() + "  CCF " + std::to_string(a.ccf) + "  COO " +
                                         std::to_string(a.coo) + "  " + NomeDaColuna(a.coluna) + "  " +
                                         MoedaParaTexto(a.antigo) + " → " + MoedaParaTexto(a.novo) + "  " +
                                         NomeDoTotal(a.total));
    alteracoes->setPlainText(linhas.join('\n'));
}
