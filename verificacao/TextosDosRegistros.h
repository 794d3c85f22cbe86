#pragma once

#include <string>
#include <vector>

#include "ChaveDoSelo.h"
#include "Registro.h"

// The words of the corrections' records: their states, seals and kinds, the undo's listing, and
// every message of writing, reading, listing, applying and undoing them.

// "pendente", "aplicada", "não aplicada", "incerta", "desfazendo", "desfeita". A record keeps its
// state by this name: never reworded.
const char* NomeDoEstado(EstadoDoRegistro e);
// "confere", "alterado", "não verificável", "sem selo desta instalação", "sem selo".
const char* NomeDoSelo(SeloDoRegistro s);
// "normal", "forçada", "pelo arquivo", "não registrado". A record keeps its kind by this name:
// never reworded.
const char* NomeDoTipo(TipoDoRegistro t);
std::string NomeDoTipo(const RegistroDeCorrecao& r);
// Why the record's seal is not this installation's: "o selo não confere com o conteúdo"; "" when it is.
std::string TextoDoMotivoDoSelo(const RegistroDeCorrecao& r);
// For a record that PedeAceite, what the user is told before that choice ("" for one that needs none).
std::string AvisoDoSelo(const RegistroDeCorrecao& r);
// Why a record that PedeAceite is not undone without that choice.
std::string TextoDaRecusaDoSelo(const RegistroDeCorrecao& r);
// What undoing the record writes back: the printer-day, when and where it was corrected, then a
// line for each item's column, its value now and the value it gets back.
std::vector<std::string> LinhasDoDesfazer(const RegistroDeCorrecao& r);

// "alterado" or "ilegível".
const char* NomeDaRecusa(const ArquivoRecusado& a);
// Why a file of the folder is no record: "registro ilegível: falta \"quando\"".
std::string TextoDoDefeito(const DefeitoDoRegistro& d);

// What a user is told when undoing found that the correction had not been applied, and when it
// found that an undo under way had been made.
std::string TextoDeNaoAplicada(const RegistroDeCorrecao& r);
std::string TextoDeJaDesfeita(const RegistroDeCorrecao& r);
// What a user is told when the undo was written; and when it wrote nothing because rows no longer
// hold the correction's values (a line each).
std::string TextoDeDesfeita(const RegistroDeCorrecao& r);
std::string TextoDeNadaDesfeito(const RegistroDeCorrecao& r, const Desfazimento& d);

// The errors of the installation's key and of the folder's files.
inline constexpr const char* kGeradorNaoRespondeu = "o gerador de números aleatórios do sistema não respondeu";
inline constexpr const char* kSeloIncalculavel = "não foi possível calcular o selo do registro";
std::string TextoDoDefeitoDaChave(DefeitoDaChave d, std::size_t bytes);
std::string TextoDeChaveAusente(const std::string& arquivo);
std::string TextoDeChaveIlegivel(const std::string& arquivo, const std::string& porque);
std::string TextoDeChaveInutil(const std::string& arquivo, const std::string& porque);
std::string TextoDeChaveNaoCriada(const std::string& arquivo);

// The errors of the records on disk.
std::string TextoSemIdLivre(const std::string& pasta, const std::string& quando);
std::string TextoDeRegistroNaoRegravavel(const std::string& id);
std::string TextoDeRegistroNaoSelavel(const std::string& id, const std::string& motivo);
std::string TextoDeIdInvalido(const std::string& id);
std::string TextoDeCorrecaoNaoEncontrada(const std::string& id, const std::string& pasta);
std::string TextoDeRegistroInutil(const std::string& caminho, const DefeitoDoRegistro& d);
std::string TextoDaPastaIlegivel(const std::string& pasta, const std::string& porque);

// What applying a plan with its record says when it went wrong: `erro` the failure's own text,
// `falha` what went wrong marking the record ("" when nothing did, see TextoDeRegistroNaoAtualizado).
std::string TextoDeRegistroNaoAtualizado(const RegistroDeCorrecao& r, const std::string& caminho,
                                         EstadoDoRegistro estado, const std::string& erro);
std::string TextoDeRegistroNaoGravado(const std::string& erro);
std::string TextoDeNadaGravadoMas(const std::string& erro, const std::string& falha);
std::string TextoDeConfirmacaoSemCorrecao(const std::string& erro, const std::string& falha);
std::string TextoDeCorrecaoIncerta(const RegistroDeCorrecao& r, const std::string& caminho, const std::string& erro,
                                   const std::string& falha);
std::string TextoDeAplicadaSemRegistro(const RegistroDeCorrecao& r, const std::string& falha);

// What undoing a record says when it cannot or when it went wrong.
std::string TextoDeRegistroSemSelo(const RegistroDeCorrecao& r);
std::string TextoDeNadaADesfazer(const RegistroDeCorrecao& r);
std::string TextoDeOutroDestino(const RegistroDeCorrecao& r, const Destino& atual);
std::string TextoDeReducaoMudou(const RegistroDeCorrecao& r);
std::string TextoDeItensAlheios(const RegistroDeCorrecao& r, const std::string& itens);
std::string TextoDeDesfazendoNaoGravado(const RegistroDeCorrecao& r, const std::string& erro);
std::string TextoDeItemMudouNoDesfazer(const Variant& idItem);
std::string TextoDeConfirmacaoSemDesfazer(const std::string& erro, const std::string& falha);
std::string TextoDeDesfazerIncerto(const RegistroDeCorrecao& r, const std::string& erro);
std::string TextoDeDesfeitaSemRegistro(const RegistroDeCorrecao& r, const std::string& falha);
