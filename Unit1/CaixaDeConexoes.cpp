/*
 * Builds the spin box that picks a number of connections and keeps its value in the user's
 * settings: the saved number is read once when the box is made, and each change is written back at
 * once.
 */
#include "CaixaDeConexoes.h"

#include <QSpinBox>

#include "Configuracoes.h"
#include "FabricaDeFontes.h"

namespace {

constexpr const char* kChave = "leitura/conexoes";

}  // namespace

QSpinBox* NovaCaixaDeConexoes(QWidget* pai) {
    auto* caixa = new QSpinBox(pai);
    caixa->setObjectName("spnConexoes");
    caixa->setRange(static_cast<int>(kConexoesAutomaticas), static_cast<int>(kMaximoDeConexoes));
    caixa->setSpecialValueText(QString::fromUtf8("Automático"));
    caixa->setToolTip(QString::fromUtf8("Conexões ao banco lidas ao mesmo tempo. Automático: quantas o servidor deixa "
                                        "a conta ter, até %1. Quando o servidor recusa alguma pelo limite de conexões, "
                                        "lê com as que deu, até uma, e o resultado é o mesmo.")
                          .arg(kMaximoAutomatico));
    // A file edited by hand may hold any value: only one the box takes is kept.
    const Configuracoes configuracoes;
    const int lembrada = configuracoes.value(kChave, 0).toInt();
    caixa->setValue(lembrada >= caixa->minimum() && lembrada <= caixa->maximum() ? lembrada : 0);
    // Connected only after the saved value is set, so building the box writes nothing back: with
    // -3 in the file the box shows 0, and the file keeps -3 until the user picks another value.
    QObject::connect(caixa, &QSpinBox::valueChanged, caixa, [](int n) { Configuracoes().setValue(kChave, n); });
    return caixa;
}

std::size_t ConexoesDaCaixa(const QSpinBox& caixa) { return static_cast<std::size_t>(caixa.value()); }
