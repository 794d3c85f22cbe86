// What "Filtrar" tells besides the totals: a missing serial number, a day without a reduction,
// and the serial numbers to suggest.
#include <QDate>
#include <QLineEdit>
#include <QStringListModel>

#include "Caixas.h"
#include "Relatorio.h"
#include "Unit1.h"

bool TForm1::NumeroInformado() {
    if (!NumeroDigitado().isEmpty()) return true;
    MostrarMensagem(QString::fromUtf8("Informe o número de fabricação do ECF."));
    edtNumero->setFocus();
    return false;
}

void TForm1::AvisarSemReducao(const DiaDeEcf& dia) {
    // A mistyped serial number is a usual cause: the suggestions are ready before the message.
    AtualizarNumerosDeFabricacao();
    descricaoDosTotais_ = QString::fromStdString(TextoSemReducao(dia, ExplicarSemReducao(fonte_, dia)));
    PintarTotais();
    MostrarMensagem(descricaoDosTotais_);
}

void TForm1::AtualizarNumerosDeFabricacao() {
    QStringList numeros;
    for (const std::string& numero : fonte_.NumerosDeFabricacao()) numeros << QString::fromStdString(numero);
    numerosDeFabricacao_->setStringList(numeros);
}
