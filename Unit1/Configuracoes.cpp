// The main window's fields kept between starts.
#include "Configuracoes.h"

#include <QCheckBox>
#include <QLineEdit>

#include "Unit1.h"

namespace {

// The fields kept as typed, by key. The password is never kept.
struct CampoLembrado {
    const char* chave;
    QLineEdit* TForm1::*campo;
};
constexpr CampoLembrado kCampos[] = {{"conexao/host", &TForm1::edtHostNameDestino},
                                     {"conexao/porta", &TForm1::lbledtiPorta},
                                     {"conexao/usuario", &TForm1::edtUsuarioDestino},
                                     {"conexao/banco", &TForm1::edtDBDestino},
                                     {"ecf/numFabricacao", &TForm1::edtNumero}};
constexpr const char* kTls = "conexao/tls";
constexpr const char* kTlsCa = "conexao/tlsCa";
constexpr const char* kIat = "ecf/iat";
constexpr const char* kCuponsFaltando = "ecf/cuponsFaltando";

}  // namespace

void TForm1::LembrarConfiguracoes() const {
    Configuracoes c;
    for (const CampoLembrado& f : kCampos) c.setValue(f.chave, (this->*f.campo)->text());
    c.setValue(kTls, OpcaoDoModoTls(seguranca_.modo));
    c.setValue(kTlsCa, QString::fromStdString(seguranca_.arquivoCa));
    c.setValue(kIat, rgIAT->ItemIndex());
    c.setValue(kCuponsFaltando, CheckBox1->isChecked());
}

bool TForm1::AplicarConfiguracoesLembradas() {
    const Configuracoes c;
    if (!c.contains(kCampos[0].chave)) return false;
    for (const CampoLembrado& f : kCampos)
        if (c.contains(f.chave)) (this->*f.campo)->setText(c.value(f.chave).toString());
    // A file edited by hand may hold any value: only a mode and a rule the window has are taken.
    SegurancaDaConexao seguranca;
    seguranca.modo = ModoTlsDaOpcao(c.value(kTls).toString().toStdString()).value_or(seguranca.modo);
    seguranca.arquivoCa = c.value(kTlsCa).toString().toStdString();
    DefinirSeguranca(seguranca);
    const int iat = c.value(kIat, 0).toInt();
    if (iat == 0 || iat == 1) rgIAT->SetItemIndex(iat);
    CheckBox1->setChecked(c.value(kCuponsFaltando, false).toBool());
    return true;
}
