/*
 * Shows the TLS mode as three exclusive radio buttons with a field for the CA file, and gives the
 * choice back as a settings value. The constructor fills the widgets from the current settings,
 * and a change of mode runs AjustarArquivo, which enables or disables the file's field and button.
 * Nothing is stored or applied here: the caller runs the dialog and, if it was accepted, reads
 * Escolhida.
 */
#include "DialogoSeguranca.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Caixas.h"
#include "CamposDaConexao.h"
#include "TextosDaFonte.h"

namespace {

// The indent sets the text in under its radio button, and the palette's placeholder colour dims it
// to suit the current theme, where a fixed grey might not.
QLabel* Explicacao(const std::string& texto, QWidget* pai) {
    auto* l = new QLabel(QString::fromStdString(texto), pai);
    l->setWordWrap(true);
    l->setIndent(22);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    l->setPalette(p);
    return l;
}

}  // namespace

DialogoSeguranca::DialogoSeguranca(const SegurancaDaConexao& atual, QWidget* pai) : QDialog(pai) {
    setObjectName("DialogoSeguranca");
    setWindowTitle(QString::fromStdString(kCamposDaConexao.seguranca));
    auto* coluna = new QVBoxLayout(this);
    // The three buttons share the dialog as parent, which is what makes Qt treat them as one
    // exclusive group; under different parents they could be checked together.
    rbExigir = new QRadioButton(NomeDoModoTls(ModoTls::Exigir), this);
    rbExigir->setObjectName("rbExigir");
    rbSeHouver = new QRadioButton(NomeDoModoTls(ModoTls::SeHouver), this);
    rbSeHouver->setObjectName("rbSeHouver");
    rbNao = new QRadioButton(QString::fromUtf8(NomeDoModoTls(ModoTls::Nao)), this);
    rbNao->setObjectName("rbNao");
    coluna->addWidget(rbExigir);
    coluna->addWidget(Explicacao("Só conecta com TLS, e só a um servidor cujo certificado é confirmado pela CA do "
                                 "arquivo abaixo (sem ele, pelas autoridades do sistema) e traz o nome de " +
                                     kCamposDaConexao.host + ".",
                                 this));
    coluna->addWidget(rbSeHouver);
    coluna->addWidget(Explicacao("Usa TLS quando o servidor oferece, e conecta sem ele quando não oferece. O "
                                 "certificado só é conferido quando há arquivo da CA.",
                                 this));
    coluna->addWidget(rbNao);
    coluna->addWidget(Explicacao("Nunca usa TLS.", this));

    auto* linha = new QHBoxLayout;
    auto* rotulo = new QLabel(QString::fromUtf8("Arquivo da CA"), this);
    edtArquivoCa = new QLineEdit(QString::fromStdString(atual.arquivoCa), this);
    edtArquivoCa->setObjectName("edtArquivoCa");
    edtArquivoCa->setPlaceholderText(QString::fromUtf8("nenhum"));
    edtArquivoCa->setMinimumWidth(280);
    rotulo->setBuddy(edtArquivoCa);
    btnProcurar = new QPushButton(QString::fromUtf8("Procurar…"), this);
    btnProcurar->setObjectName("btnProcurar");
    linha->addWidget(rotulo);
    linha->addWidget(edtArquivoCa, 1);
    linha->addWidget(btnProcurar);
    coluna->addSpacing(6);
    coluna->addLayout(linha);

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Ok)->setText("OK");
    botoes->button(QDialogButtonBox::Cancel)->setText("Cancelar");
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    coluna->addWidget(botoes);

    (atual.modo == ModoTls::Exigir ? rbExigir : atual.modo == ModoTls::SeHouver ? rbSeHouver : rbNao)->setChecked(true);
    // Connected after the first mode is checked, so the call at the end of the constructor sets
    // the starting state. A change of mode emits toggled for the button left and for the one
    // chosen; AjustarArquivo only reads the present state, so running twice does no harm.
    for (QRadioButton* b : {rbExigir, rbSeHouver, rbNao})
        connect(b, &QRadioButton::toggled, this, &DialogoSeguranca::AjustarArquivo);
    connect(btnProcurar, &QPushButton::clicked, this, [this] {
        const QString caminho =
            EscolherArquivoParaAbrir(QString::fromUtf8("Arquivo da CA"),
                                     QString::fromUtf8("Certificados (*.pem *.crt *.cer);;Todos os arquivos (*)"));
        // A cancelled open dialog gives an empty path and leaves the file typed before as it was.
        if (!caminho.isEmpty()) edtArquivoCa->setText(QDir::toNativeSeparators(caminho));
    });
    AjustarArquivo();
}

void DialogoSeguranca::AjustarArquivo() {
    // Without TLS there is no certificate to verify; the file typed stays for another mode.
    edtArquivoCa->setEnabled(!rbNao->isChecked());
    btnProcurar->setEnabled(!rbNao->isChecked());
}

SegurancaDaConexao DialogoSeguranca::Escolhida() const {
    SegurancaDaConexao s;
    // ModoTls::Nao is the answer when neither of the first two is checked. The file is returned
    // under that mode too, so it is not lost when TLS is turned on again.
    s.modo = rbExigir->isChecked() ? ModoTls::Exigir : rbSeHouver->isChecked() ? ModoTls::SeHouver : ModoTls::Nao;
    s.arquivoCa = edtArquivoCa->text().trimmed().toStdString();
    return s;
}
