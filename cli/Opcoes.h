#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "DadosDeConexao.h"
#include "FabricaDeFontes.h"
#include "LeitorEcf.h"
#include "Periodo.h"

// A command line that cannot be run as written: exit status 64.
class ErroDeUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Formato { Texto, Csv, Json };
enum class Comando { Verificar, Periodo, Corrigir, Correcoes, Desfazer, Confrontar, Esquema };

struct Opcoes {
    Comando comando = Comando::Verificar;
    Destino conexao;
    SegurancaDaConexao seguranca;
    std::optional<std::string> senhaArquivo;
    Formato formato = Formato::Texto;
    // verificar and corrigir: `de` is the day and `series` its one printer.
    PedidoDePeriodo pedido;
    // verificar: the facts behind the differences after the check.
    bool detalhes = false;
    // corrigir: writes the plan (--aplicar) instead of only printing it (--simular).
    bool aplicar = false;
    // corrigir: the first qualifying rows, the causes found ignored.
    bool forcar = false;
    // desfazer: the record to undo, and whether one without this installation's seal is undone.
    std::string registro;
    bool aceitarSemSelo = false;
    // periodo and confrontar: how many connections to read on, kConexoesAutomaticas for as many as
    // the server lets the account have, at most kMaximoAutomatico.
    std::size_t conexoes = kConexoesAutomaticas;
    // confrontar: the printer's file, and its printer and days to confront.
    std::string arquivoEcf;
    FiltroEcf filtroEcf;
};

// Reads the command line. Returns the options to run, or the exit status when there is nothing
// to run (help, version on `out`: 0; a usage error, its message on `err`: 64).
std::variant<Opcoes, int> LerOpcoes(int argc, char** argv, std::ostream& out, std::ostream& err);

// "AAAA-MM-DD" as a valid calendar day.
std::optional<std::chrono::year_month_day> DataIso(const std::string& texto);
