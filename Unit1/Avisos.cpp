// What "Filtrar" tells besides the totals: a missing serial number, a day without a reduction,
// and the serial numbers to suggest.
#include <QDate>
#include <QLineEdit>
#include <QStringListModel>

#include "Caixas.h"
#include "ConsultasVendas.h"
#include "Unit1.h"

bool TForm1::NumeroInformado() {
    if (!NumeroDigitado().isEmpty()) return true;
    MostrarMensagem(QString::fromUtf8("Informe o número de fabricação do ECF."));
    edtNumero->setFocus();
    return false;
}

void TForm1::AvisarSemReducao(const std::string& numero, const QDate& dia) {
    // A mistyped serial number is the usual cause: the suggestions are ready before the message.
    AtualizarNumerosDeFabricacao();
    MostrarMensagem(QString::fromUtf8("Nenhuma Redução Z do ECF %1 em %2.")
                        .arg(QString::fromStdString(numero), dia.toString("dd/MM/yyyy")));
}

void TForm1::AtualizarNumerosDeFabricacao() {
    TZQuery consulta("ZQueryNumeros", ZConnection1);
    CarregarConsultaNumerosDeFabricacao(consulta);
    consulta.Open();
    QStringList numeros;
    TZField& numero = consulta.FieldByName("numFabricacao");
    for (consulta.First(); !consulta.Eof(); consulta.Next()) numeros << QString::fromStdString(numero.Text());
    numerosDeFabricacao_->setStringList(numeros);
}
