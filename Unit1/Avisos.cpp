// What "Filtrar" tells before it checks: a missing serial number.
#include <QLineEdit>

#include "Caixas.h"
#include "Unit1.h"

bool TForm1::NumeroInformado() {
    if (!NumeroDigitado().isEmpty()) return true;
    MostrarMensagem(QString::fromUtf8("Informe o número de fabricação do ECF."));
    edtNumero->setFocus();
    return false;
}
