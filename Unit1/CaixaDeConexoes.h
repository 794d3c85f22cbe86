#pragma once

#include <cstddef>

class QSpinBox;
class QWidget;

// "Conexões": how many connections the period's check and the confrontation read on, 0 shown as
// "Automático" (as many as the server lets the account have). One value for every window that
// shows it, kept between starts in the user's settings.
QSpinBox* NovaCaixaDeConexoes(QWidget* pai);
// The number the box holds, as FabricaDeFontes::Abrir takes it.
std::size_t ConexoesDaCaixa(const QSpinBox& caixa);
