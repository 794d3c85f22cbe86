#include "TextosDosRegistros.h"

#include "Relatorio.h"
#include "Textos.h"
#include "TextosDaCorrecao.h"

const char* NomeDoEstado(EstadoDoRegistro e) {
    switch (e) {
        case EstadoDoRegistro::Pendente: return "pendente";
        case EstadoDoRegistro::Aplicada: return "aplicada";
        case EstadoDoRegistro::NaoAplicada: return "não aplicada";
        case EstadoDoRegistro::Incerta: return "incerta";
        case EstadoDoRegistro::Desfazendo: return "desfazendo";
        case EstadoDoRegistro::Desfeita: return "desfeita";
    }
    return "";
}

const char* NomeDoSelo(SeloDoRegistro s) {
    switch (s) {
        case SeloDoRegistro::Confere: return "confere";
        case SeloDoRegistro::Alterado: return "alterado";
        case SeloDoRegistro::NaoVerificavel: return "não verificável";
        case SeloDoRegistro::SemSeloDestaInstalacao: return "sem selo desta instalação";
        case SeloDoRegistro::SemSelo: return "sem selo";
    }
    return "";
}

const char* NomeDoTipo(TipoDoRegistro t) {
    switch (t) {
        case TipoDoRegistro::Normal: return "normal";
        case TipoDoRegistro::Forcada: return "forçada";
        case TipoDoRegistro::PeloArquivo: return "pelo arquivo";
        case TipoDoRegistro::NaoRegistrado: return "não registrado";
    }
    return "";
}

std::string NomeDoTipo(const RegistroDeCorrecao& r) { return NomeDoTipo(TipoDe(r)); }

std::string TextoDoMotivoDoSelo(const RegistroDeCorrecao& r) {
    switch (r.motivoDoSelo) {
        case MotivoDoSelo::Nenhum: break;
        case MotivoDoSelo::VersaoSemSelo: return "gravado por uma versão anterior do programa, sem selo";
        case MotivoDoSelo::IdNaoConfere: return "o id escrito nele não é o nome do arquivo";
        case MotivoDoSelo::SemChave: return r.motivoDaChave;
        case MotivoDoSelo::OutraChave:
            return "selado com outra chave: a de outra instalação, ou uma desta instalação que se perdeu";
        case MotivoDoSelo::NaoConfere: return "o selo não confere com o conteúdo";
        case MotivoDoSelo::SemChaveAntigo:
            return "selado por uma versão anterior do programa, sem chave: qualquer um pode refazer esse selo";
        case MotivoDoSelo::ScriptNaoConfere: return "o script de desfazer não é o das alterações";
    }
    return "";
}

namespace {

// What a record's seal that PedeAceite is, as the user reads it after "registro", and why.
std::string NomeDescrito(const RegistroDeCorrecao& r) {
    switch (r.selo) {
        case SeloDoRegistro::Alterado: return "alterado fora do programa ou de outra instalação";
        case SeloDoRegistro::NaoVerificavel: return "não verificável";
        case SeloDoRegistro::SemSeloDestaInstalacao: return "sem selo desta instalação";
        case SeloDoRegistro::Confere:
        case SeloDoRegistro::SemSelo: break;
    }
    return "";
}

std::string DescricaoDoSelo(const RegistroDeCorrecao& r) {
    return NomeDescrito(r) + " (" + TextoDoMotivoDoSelo(r) + ")";
}

// "o ECF X em DD/MM/AAAA", "COO 10 a 20": the printer-day and the documents a record names.
std::string DiaDoRegistro(const RegistroDeCorrecao& r) {
    return "o ECF " + r.plano.dia.serie + " em " + TextoBrasileiro(r.plano.dia.dia);
}
std::string FaixaDoRegistro(const RegistroDeCorrecao& r) {
    return "COO " + std::to_string(r.plano.faixa.cooInicial) + " a " + std::to_string(r.plano.faixa.cooFinal);
}

std::string Onde(const Destino& d) { return d.host + ":" + std::to_string(d.porta) + "/" + d.banco; }

// How to learn an unknown outcome, for every message that reports one.
std::string ComoSaber(const RegistroDeCorrecao& r) {
    return "Para saber: \"verificaecf-cli correcoes\" lista o registro " + r.id +
           " e seu estado; \"verificaecf-cli desfazer " + r.id +
           "\" (ou \"Desfazer\" em Correções…) confere as linhas na base: se a correção foi gravada, ela é "
           "desfeita; se não foi, o registro passa a \"não aplicada\". Filtrar o dia de novo mostra os totais atuais.";
}

std::string EMais(const std::string& falha) { return falha.empty() ? "" : "; " + falha; }

}  // namespace

std::string AvisoDoSelo(const RegistroDeCorrecao& r) {
    if (!PedeAceite(r)) return "";
    // Short lines: the boxes and lists that show it do not wrap.
    return "Registro " + NomeDescrito(r) + ":\n" + TextoDoMotivoDoSelo(r) +
           ".\nNada prova que os valores abaixo sejam os gravados pela correção.\nConfira cada um na base antes de "
           "desfazê-la.";
}

std::string TextoDaRecusaDoSelo(const RegistroDeCorrecao& r) {
    return "O registro " + r.id + " não é desfeito sem que se aceite o que ele diz: registro " + DescricaoDoSelo(r);
}

std::vector<std::string> LinhasDoDesfazer(const RegistroDeCorrecao& r) {
    const PlanoDeCorrecao& p = r.plano;
    std::vector<std::string> l{"ECF " + p.dia.serie + " em " + TextoBrasileiro(p.dia.dia) + " (" +
                                   NomeDaRegra(p.regra) + "), corrigido em " + r.quando + ",",
                               "em " + Onde(r.destino) + ".", "",
                               Alinhar("Item", 10) + Alinhar("CCF", 8, true) + Alinhar("COO", 8, true) + "  " +
                                   Alinhar("Coluna", 16) + Alinhar("Agora", 12, true) + " → Volta a"};
    for (const Alteracao& a : p.alteracoes)
        l.push_back(Alinhar(a.idItem.ToString(), 10) + Alinhar(std::to_string(a.ccf), 8, true) +
                    Alinhar(std::to_string(a.coo), 8, true) + "  " + Alinhar(PalavraDaColuna(a.coluna), 16) +
                    Alinhar(TextoDoValor(a.coluna, a.novo), 12, true) + " → " + TextoDoValor(a.coluna, a.antigo));
    return l;
}

const char* NomeDaRecusa(const ArquivoRecusado& a) { return a.alterado ? "alterado" : "ilegível"; }

std::string TextoDoDefeito(const DefeitoDoRegistro& d) {
    using Tipo = DefeitoDoRegistro::Tipo;
    const auto aspas = [](const std::string& t) { return "\"" + t + "\""; };
    std::string motivo;
    switch (d.tipo) {
        case Tipo::NaoERegistro: return "não é um registro de correção";
        case Tipo::IdNaoConfere: return "registro alterado fora do programa: o id escrito nele não é o nome do arquivo";
        case Tipo::Arquivo:
        case Tipo::Excecao: motivo = d.detalhe; break;
        case Tipo::NaoJson: motivo = "não é JSON válido (" + d.detalhe + ")"; break;
        case Tipo::NaoObjeto: motivo = "esperava um objeto com " + aspas(d.campo); break;
        case Tipo::FaltaCampo: motivo = "falta " + aspas(d.campo); break;
        case Tipo::NaoTexto: motivo = aspas(d.campo) + " não é um texto"; break;
        case Tipo::NaoInteiro:
            motivo = aspas(d.campo) + " não é um número inteiro de " + std::to_string(d.minimo) + " a " +
                     std::to_string(d.maximo);
            break;
        case Tipo::NaoLista: motivo = aspas(d.campo) + " não é uma lista"; break;
        case Tipo::SemCincoTotais: motivo = aspas(d.campo) + " não tem os cinco totais"; break;
        case Tipo::ValorInvalido: motivo = "valor inválido: " + aspas(d.valor); break;
        case Tipo::ForaDoAlcance: motivo = "valor fora do alcance: " + aspas(d.valor); break;
        case Tipo::ColunaInvalida: motivo = "coluna inválida: " + aspas(d.valor); break;
        case Tipo::DiaInvalido: motivo = "dia inválido: " + aspas(d.valor); break;
        case Tipo::RegraInvalida: motivo = "regra inválida: " + aspas(d.valor); break;
        case Tipo::EstadoInvalido: motivo = "estado inválido: " + aspas(d.valor); break;
        case Tipo::TotalInvalido: motivo = "total inválido: " + aspas(d.valor); break;
        case Tipo::TipoInvalido: motivo = "tipo inválido: " + aspas(d.valor); break;
        case Tipo::TipoSemArquivo: motivo = "tipo " + aspas(d.valor) + " sem o arquivo da impressora"; break;
        case Tipo::TipoComArquivo: motivo = "tipo " + aspas(d.valor) + " com o arquivo da impressora"; break;
    }
    return "registro ilegível: " + motivo;
}

std::string TextoDeNaoAplicada(const RegistroDeCorrecao& r) {
    return "A correção " + r.id +
           " não tinha sido aplicada: cada item ainda tem o valor de antes. Nada foi gravado; o "
           "registro diz \"" +
           NomeDoEstado(r.estado) + "\".";
}

std::string TextoDeJaDesfeita(const RegistroDeCorrecao& r) {
    return "A correção " + r.id +
           " já tinha sido desfeita: cada item tem o valor de antes dela. Nada foi gravado; o "
           "registro diz \"" +
           NomeDoEstado(r.estado) + "\".";
}

std::string TextoDeDesfeita(const RegistroDeCorrecao& r) {
    return "Correção " + r.id + " desfeita: " + Contado(r.plano.alteracoes.size(), "valor", "valores") +
           " de volta no ECF " + r.plano.dia.serie + " em " + TextoBrasileiro(r.plano.dia.dia) + ".";
}

std::string TextoDeNadaDesfeito(const RegistroDeCorrecao& r, const Desfazimento& d) {
    std::string texto = "Nada foi desfeito: estes itens não têm o valor gravado pela correção " + r.id + " (" +
                        NomeDoEstado(r.estado) + "):";
    for (const Alteracao& a : d.mudadas)
        texto += "\nItem " + a.idItem.ToString() + " (CCF " + std::to_string(a.ccf) + ", COO " + std::to_string(a.coo) +
                 "), " + PalavraDaColuna(a.coluna) + ": não tem " + TextoDoValor(a.coluna, a.novo);
    return texto;
}

std::string TextoDoDefeitoDaChave(DefeitoDaChave d, std::size_t bytes) {
    switch (d) {
        case DefeitoDaChave::NaoComum: return "não é um arquivo comum";
        case DefeitoDaChave::Tamanho: return "não tem " + std::to_string(bytes) + " bytes";
        case DefeitoDaChave::Curta: return "terminou antes da hora";
    }
    return "";
}

std::string TextoDeChaveAusente(const std::string& arquivo) {
    return "esta instalação não tem chave: " + arquivo + " não existe";
}

std::string TextoDeChaveIlegivel(const std::string& arquivo, const std::string& porque) {
    return "a chave " + arquivo + " não pode ser lida: " + porque;
}

std::string TextoDeChaveInutil(const std::string& arquivo, const std::string& porque) {
    return "a chave dos registros " + arquivo + " não pode ser usada (" + porque + ")";
}

std::string TextoDeChaveNaoCriada(const std::string& arquivo) {
    return "a chave dos registros " + arquivo + " não pôde ser criada";
}

std::string TextoSemIdLivre(const std::string& pasta, const std::string& quando) {
    return pasta + ": nenhum id livre para as correções de " + quando;
}

std::string TextoDeRegistroNaoRegravavel(const std::string& id) {
    return "o registro " + id + " não pode ser regravado";
}

std::string TextoDeRegistroNaoSelavel(const std::string& id, const std::string& motivo) {
    return "o registro " + id + " não pode ser selado: " + motivo;
}

std::string TextoDeIdInvalido(const std::string& id) {
    return "\"" + id + "\" não é o id de uma correção (AAAAMMDD-HHMMSS ou AAAAMMDD-HHMMSS-N)";
}

std::string TextoDeCorrecaoNaoEncontrada(const std::string& id, const std::string& pasta) {
    return "Correção " + id + " não encontrada em " + pasta;
}

std::string TextoDeRegistroInutil(const std::string& caminho, const DefeitoDoRegistro& d) {
    return "O registro " + caminho + " não pode ser usado: " + TextoDoDefeito(d);
}

std::string TextoDaPastaIlegivel(const std::string& pasta, const std::string& porque) {
    return "A pasta de correções " + pasta + " não pode ser lida: " + porque;
}

std::string TextoDeRegistroNaoAtualizado(const RegistroDeCorrecao& r, const std::string& caminho,
                                         EstadoDoRegistro estado, const std::string& erro) {
    return "o registro " + r.id + " (" + caminho + ") não pôde ser atualizado para \"" + NomeDoEstado(estado) + "\" (" +
           erro + "): ele ainda diz \"" + NomeDoEstado(r.estado) + "\"";
}

std::string TextoDeRegistroNaoGravado(const std::string& erro) {
    return "Não foi possível gravar o registro da correção " + erro + ". Nada foi gravado na base";
}

std::string TextoDeNadaGravadoMas(const std::string& erro, const std::string& falha) {
    return erro + "\nNada foi gravado na base, mas " + falha + ".";
}

std::string TextoDeConfirmacaoSemCorrecao(const std::string& erro, const std::string& falha) {
    return "A conexão falhou na confirmação da correção (" + erro +
           "). Consultada de novo, a base não tem nenhum valor da correção: nada foi gravado" + EMais(falha) + ".";
}

std::string TextoDeCorrecaoIncerta(const RegistroDeCorrecao& r, const std::string& caminho, const std::string& erro,
                                   const std::string& falha) {
    return "Não se sabe se a correção foi gravada: a conexão falhou na confirmação (" + erro +
           ") e a base não pôde ser consultada depois. O registro " + r.id + " (" + caminho + ") está \"" +
           NomeDoEstado(r.estado) + "\"" + EMais(falha) + ".\n" + ComoSaber(r);
}

std::string TextoDeAplicadaSemRegistro(const RegistroDeCorrecao& r, const std::string& falha) {
    return "A correção FOI APLICADA na base, mas " + falha + ". \"verificaecf-cli desfazer " + r.id +
           "\" confere as linhas na base antes de desfazê-la.";
}

std::string TextoDeRegistroSemSelo(const RegistroDeCorrecao& r) {
    return "O registro " + r.id +
           " foi gravado por uma versão anterior do programa, sem selo: seu conteúdo não "
           "pode ser conferido e ele não é desfeito. Confira cada valor na base antes de desfazê-lo à mão";
}

std::string TextoDeNadaADesfazer(const RegistroDeCorrecao& r) {
    return "A correção " + r.id + " está " + NomeDoEstado(r.estado) + ": não há o que desfazer";
}

std::string TextoDeOutroDestino(const RegistroDeCorrecao& r, const Destino& atual) {
    return "A correção " + r.id + " foi feita em " + Onde(r.destino) + ", não em " + Onde(atual);
}

std::string TextoDeReducaoMudou(const RegistroDeCorrecao& r) {
    return "A Redução Z d" + DiaDoRegistro(r) + " não cobre mais os " + FaixaDoRegistro(r) + " do registro " + r.id +
           ": nada foi desfeito";
}

std::string TextoDeItensAlheios(const RegistroDeCorrecao& r, const std::string& itens) {
    return "O registro " + r.id + " nomeia itens que não são de um cupom d" + DiaDoRegistro(r) + " (" +
           FaixaDoRegistro(r) + ") na base: " + itens + ". Nada foi desfeito";
}

std::string TextoDeDesfazendoNaoGravado(const RegistroDeCorrecao& r, const std::string& erro) {
    return "Não foi possível gravar no registro " + r.id + " que a correção está sendo desfeita (" + erro +
           "). Nada foi desfeito";
}

std::string TextoDeItemMudouNoDesfazer(const Variant& idItem) {
    return "O item " + idItem.ToString() + " mudou durante o desfazer: nada foi desfeito";
}

std::string TextoDeConfirmacaoSemDesfazer(const std::string& erro, const std::string& falha) {
    return "A conexão falhou na confirmação do desfazer (" + erro +
           "). Consultada de novo, a base ainda tem os valores da correção: nada foi desfeito" + EMais(falha) + ".";
}

std::string TextoDeDesfazerIncerto(const RegistroDeCorrecao& r, const std::string& erro) {
    return "Não se sabe se a correção " + r.id + " foi desfeita: a conexão falhou na confirmação (" + erro +
           ") e a base não pôde ser consultada depois. O registro está \"" + NomeDoEstado(r.estado) +
           "\"; \"verificaecf-cli desfazer " + r.id + "\" confere as linhas de novo.";
}

std::string TextoDeDesfeitaSemRegistro(const RegistroDeCorrecao& r, const std::string& falha) {
    return "A correção " + r.id + " FOI DESFEITA na base, mas " + falha + ".";
}
