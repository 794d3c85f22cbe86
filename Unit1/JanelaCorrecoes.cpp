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
#include "TextosDosRegistros.h"
#include "TextosDaCorrecao.h"

namespace {

enum Coluna { kId, kQuando, kTipo, kServidor, kBanco, kEcf, kDia, kRegra, kAlteracoes, kEstado, kSelo, kColunas };

// "AAAA-MM-DD HH:MM:SS" as "DD/MM/AAAA HH:MM"; a time in another form as it is.
std::string Quando(const std::string& q) {
    if (q.size() != 19 || q[4] != '-' || q[7] != '-' || q[10] != ' ' || q[13] != ':') return q;
    return q.substr(8, 2) + "/" + q.substr(5, 2) + "/" + q.substr(0, 4) + " " + q.substr(11, 5);
}

}  // namespace

TJanelaCorrecoes::TJanelaCorrecoes(QWidget* pai) : QWidget(pai, Qt::Window) {
    setObjectName("JanelaCorrecoes");
    setWindowTitle(QString::fromUtf8("Correções"));
    resize(760, 420);
    auto* coluna = new QVBoxLayout(this);
    tabela = new QTableWidget(0, kColunas, this);
    tabela->setObjectName("tabela");
    tabela->setHorizontalHeaderLabels({"ID", QString::fromUtf8("Quando"), "Tipo", "Servidor", "Banco", "ECF", "Dia",
                                       "Regra", QString::fromUtf8("Alterações"), "Estado", "Selo"});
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
        if (i >= 0 && i < static_cast<int>(pasta_.registros.size()))
            emit DesfazerPedido(QString::fromStdString(pasta_.registros[static_cast<std::size_t>(i)].id));
    });
}

void TJanelaCorrecoes::Atualizar() {
    const int antes = tabela->currentRow();
    pasta_ = LerPasta(PastaDeCorrecoes());
    const int registros = static_cast<int>(pasta_.registros.size());
    tabela->setRowCount(registros + static_cast<int>(pasta_.recusados.size()));
    for (int i = 0; i < tabela->rowCount(); ++i) {
        std::vector<std::string> celulas(kColunas);
        if (i < registros) {
            const RegistroDeCorrecao& r = pasta_.registros[static_cast<std::size_t>(i)];
            celulas = {r.id,
                       Quando(r.quando),
                       NomeDoTipo(r),
                       r.destino.host + ":" + std::to_string(r.destino.porta),
                       r.destino.banco,
                       r.plano.dia.serie,
                       TextoBrasileiro(r.plano.dia.dia),
                       NomeDaRegra(r.plano.regra),
                       std::to_string(r.plano.alteracoes.size()),
                       NomeDoEstado(r.estado),
                       NomeDoSelo(r.selo)};
        } else {
            const ArquivoRecusado& a = pasta_.recusados[static_cast<std::size_t>(i - registros)];
            celulas[kId] = a.arquivo;
            celulas[kEstado] = NomeDaRecusa(a);
        }
        for (int c = 0; c < kColunas; ++c)
            tabela->setItem(i, c, new QTableWidgetItem(QString::fromStdString(celulas[c])));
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
    const int registros = static_cast<int>(pasta_.registros.size());
    const bool registro = i >= 0 && i < registros;
    btnDesfazer->setEnabled(registro && PodeSerDesfeito(pasta_.registros[static_cast<std::size_t>(i)]));
    if (i >= registros && i < tabela->rowCount()) {
        const ArquivoRecusado& a = pasta_.recusados[static_cast<std::size_t>(i - registros)];
        alteracoes->setPlainText(QString::fromStdString(a.arquivo + ": " + TextoDoDefeito(a.defeito)));
        return;
    }
    if (!registro) {
        alteracoes->clear();
        return;
    }
    const RegistroDeCorrecao& r = pasta_.registros[static_cast<std::size_t>(i)];
    QStringList linhas;
    if (r.selo == SeloDoRegistro::SemSelo)
        linhas << QString::fromUtf8(
            "Registro de uma versão anterior, sem selo: não pode ser conferido nem desfeito aqui.");
    if (PedeAceite(r)) linhas << QString::fromStdString(AvisoDoSelo(r));
    for (const Alteracao& a : r.plano.alteracoes)
        linhas << QString::fromStdString("Item " + TextoDoId(a.idItem) + "  CCF " + std::to_string(a.ccf) + "  COO " +
                                         std::to_string(a.coo) + "  " + NomeDaColuna(a.coluna) + "  " +
                                         TextoDoValor(a.coluna, a.antigo) + " → " + TextoDoValor(a.coluna, a.novo) +
                                         "  " + NomeDoTotal(a.total));
    alteracoes->setPlainText(linhas.join('\n'));
}
