/*
 * Formats what `corrigir` decided and lists the saved records of corrections. EscreverCorrecao
 * receives the situation, the plan and two pointers that may be null, the preview and the record;
 * JSON becomes one object, CSV splits the writes and the remarks between the two streams, and text
 * is either a single message or the plan's preview with a closing line. EscreverRegistros shows a
 * folder's content already loaded by its caller, as a JSON list or an aligned table. TemPlano and
 * Mensagem divide the situations between them, so a new situation has to be placed in both.
 */
#include "Correcoes.h"

#include <algorithm>

#include "Relatorio.h"
#include "Saida.h"
#include "Textos.h"
#include "TextosDosRegistros.h"
#include "TextosDaCorrecao.h"

namespace {

using J = nlohmann::ordered_json;

// These names are the "situacao" of the JSON output, so a script may compare them. A value not
// handled in the switch comes out as an empty text.
const char* NomeDaSituacao(SituacaoDaCorrecao s) {
    switch (s) {
        case SituacaoDaCorrecao::SemReducao: return "sem redução";
        case SituacaoDaCorrecao::DadosOk: return "dados ok";
        case SituacaoDaCorrecao::NadaAGravar: return "nada a gravar";
        case SituacaoDaCorrecao::ForcarDispensado: return "forcar dispensado";
        case SituacaoDaCorrecao::ACorrigir: return "a corrigir";
        case SituacaoDaCorrecao::Aplicada: return "aplicada";
    }
    return "";
}

// Nenhuma gives an empty text here, but JsonDaCorrecao tests for it first and writes null instead.
const char* NomeDaRecusa(RecusaDoPlano r) {
    switch (r) {
        case RecusaDoPlano::Nenhuma: break;
        case RecusaDoPlano::OutraRegra: return "outra_regra";
        case RecusaDoPlano::Faltam: return "faltam";
        case RecusaDoPlano::NenhumItem: return "nenhum_item";
        case RecusaDoPlano::PrecoInexato: return "preco_inexato";
        case RecusaDoPlano::Suspeita: return "suspeita";
        case RecusaDoPlano::VB: return "vb";
    }
    return "";
}

// Shared by Mensagem and by the end of the text output. "O plano acima" needs the preview printed
// before it, as EscreverCorrecao does.
constexpr const char* kForcarDispensado =
    "--forcar não vale aqui: sem ele, o plano acima faz os cinco totais conferirem. Nada foi gravado.";

// The one line said where there is no plan to show.
std::string Mensagem(SituacaoDaCorrecao s, const PlanoDeCorrecao& plano) {
    switch (s) {
        case SituacaoDaCorrecao::SemReducao:
            return "Nenhuma Redução Z do ECF " + plano.dia.serie + " em " + TextoBrasileiro(plano.dia.dia) +
                   ": nada a corrigir.";
        case SituacaoDaCorrecao::DadosOk: return "Dados Ok";
        case SituacaoDaCorrecao::NadaAGravar:
            // Two kinds of plan end here. One made from the printer's file has nothing to write
            // because the item values already match it; one made from the totals gives the reason
            // for its refusal.
            if (!plano.arquivoEcf.empty())
                return "Nenhum valor de item do banco difere do arquivo da impressora: nada a gravar.";
            return "Nada a gravar: " + TextoDaRecusa(plano);
        case SituacaoDaCorrecao::ForcarDispensado: return kForcarDispensado;
        // These show a plan and have no message. The callers ask for a message only in other
        // situations, so the empty text below is not printed.
        case SituacaoDaCorrecao::ACorrigir:
        case SituacaoDaCorrecao::Aplicada: break;
    }
    return "";
}

// The situations that show the plan's preview; the others say one line.
bool TemPlano(SituacaoDaCorrecao s) {
    // ForcarDispensado belongs here although nothing was written: its preview is the plan without
    // --forcar, the one that makes the day agree.
    return s == SituacaoDaCorrecao::ACorrigir || s == SituacaoDaCorrecao::Aplicada ||
           s == SituacaoDaCorrecao::ForcarDispensado;
}

J JsonDosTotais(const Totais& t) {
    J j = J::object();
    for (int k = 0; k < kTotais; ++k) j[ChaveDoTotal(static_cast<Total>(k))] = DecimalExato(t[k], '.');
    return j;
}

// `previsao` and `registro` may be null. The keys are the same in each situation, with null or an
// empty list where there is nothing to say, so a reader need not test whether a key exists.
J JsonDaCorrecao(SituacaoDaCorrecao s, const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao* previsao,
                 const RegistroDeCorrecao* registro) {
    J j;
    j["serie"] = plano.dia.serie;
    j["data"] = TextoIso(plano.dia.dia);
    j["regra"] = NomeDaRegra(plano.regra);
    j["situacao"] = NomeDaSituacao(s);
    j["registro"] = registro ? J{{"id", registro->id}, {"estado", NomeDoEstado(registro->estado)}} : J();
    J alteracoes = J::array();
    for (const Alteracao& a : plano.alteracoes)
        alteracoes.push_back({{"id_item", TextoDoId(a.idItem)},
                              {"ccf", a.ccf},
                              {"coo", a.coo},
                              {"coluna", NomeDaColuna(a.coluna)},
                              {"antigo", ValorExato(a.coluna, a.antigo, '.')},
                              {"novo", ValorExato(a.coluna, a.novo, '.')},
                              {"total", ChaveDoTotal(a.total)},
                              {"motivo", TextoDoMotivo(a)}});
    j["alteracoes"] = alteracoes;
    // Without a reduction there are no printer totals to compare, and null keeps that apart from
    // totals that are zero.
    const bool reducao = s != SituacaoDaCorrecao::SemReducao;
    j["ecf"] = reducao ? JsonDosTotais(plano.reducao) : J();
    j["antes"] = reducao ? JsonDosTotais(plano.antes) : J();
    // A preview may also come with a situation that shows no plan, such as NadaAGravar. Its
    // "depois" then stays null, since no plan would lead to those totals.
    const bool comPlano = previsao && TemPlano(s);
    j["depois"] = comPlano ? JsonDosTotais(previsao->depois) : J();
    J continua = J::array();
    // Totals that would still differ after the plan, judged by Comparar and not by plain equality.
    // The list is also empty when there is no plan, so an empty list alone does not mean that the
    // day agrees; it has to be read with "situacao".
    if (previsao)
        for (int k = 0; k < kTotais; ++k)
            if (comPlano && Comparar(plano.reducao[k], previsao->depois[k]) != Veredito::Igual)
                continua.push_back(ChaveDoTotal(static_cast<Total>(k)));
    j["continuam_diferentes"] = continua;
    j["outra_regra_confere"] = comPlano ? J(previsao->outraRegraConfere) : J();
    j["transacional"] = comPlano ? J(previsao->transacional) : J();
    // Depends on the preview alone, not on comPlano, so a day with nothing to write can still
    // carry warnings.
    j["avisos"] = previsao ? J(AvisosDaPrevisao(plano, *previsao)) : J::array();
    j["causas"] = CausasEmTexto(plano);
    j["recusa"] = plano.recusa == RecusaDoPlano::Nenhuma ? J() : J(NomeDaRecusa(plano.recusa));
    const std::string recusa = TextoDaRecusa(plano);
    j["motivo"] = recusa.empty() ? J() : J(recusa);
    j["forcada"] = plano.forcado;
    J suspeitas = J::array();
    for (const Alteracao& a : plano.suspeitas)
        suspeitas.push_back({{"id_item", TextoDoId(a.idItem)},
                             {"coluna", NomeDaColuna(a.coluna)},
                             {"antigo", ValorExato(a.coluna, a.antigo, '.')},
                             {"novo", ValorExato(a.coluna, a.novo, '.')}});
    j["suspeitas"] = suspeitas;
    return j;
}

}  // namespace

void EscreverCorrecao(Formato formato, SituacaoDaCorrecao s, const PlanoDeCorrecao& plano,
                      const PrevisaoDeCorrecao* previsao, const RegistroDeCorrecao* registro, std::ostream& out,
                      std::ostream& err) {
    // Empty without a record, so the texts below can use it without testing the pointer again.
    const std::string idDoRegistro = registro ? registro->id : std::string();
    // JSON and CSV finish inside this switch; only the text format goes on below it.
    switch (formato) {
        case Formato::Json: out << TextoJson(JsonDaCorrecao(s, plano, previsao, registro)) << '\n'; return;
        case Formato::Csv:
            // Only the writes on stdout, so that a spreadsheet opens it; the rest goes to stderr.
            out << "idItem;ccf;coo;coluna;antigo;novo;total\r\n";
            // The heading is already out, so a plan without writes leaves a CSV of one line.
            // Values take the decimal comma, which is why the fields are parted by semicolons.
            for (const Alteracao& a : plano.alteracoes)
                out << CampoCsv(TextoDoId(a.idItem)) << ';' << a.ccf << ';' << a.coo << ';' << NomeDaColuna(a.coluna)
                    << ';' << ValorExato(a.coluna, a.antigo, ',') << ';' << ValorExato(a.coluna, a.novo, ',') << ';'
                    << ChaveDoTotal(a.total) << "\r\n";
            if (!TemPlano(s)) err << Mensagem(s, plano) << '\n';
            if (registro) err << "Correção aplicada; registro " << idDoRegistro << '\n';
            return;
        case Formato::Texto: break;
    }
    // The file's plan with nothing to write, and the days with nothing to show, in one line.
    if (s == SituacaoDaCorrecao::SemReducao || s == SituacaoDaCorrecao::DadosOk ||
        (s == SituacaoDaCorrecao::NadaAGravar && plano.recusa == RecusaDoPlano::Nenhuma)) {
        out << Mensagem(s, plano) << '\n';
        // The preview is optional on this path: without it the message stands alone, and with it
        // the warnings and the causes follow.
        if (previsao) {
            for (const std::string& a : AvisosDaPrevisao(plano, *previsao)) out << a << '\n';
            if (!plano.causas.empty()) out << "Por que difere\n";
            for (const std::string& c : CausasEmTexto(plano)) out << "  " << c << '\n';
        }
        return;
    }
    // `previsao` is dereferenced without a test. The caller must pass a preview for the three
    // situations of TemPlano, and also for NadaAGravar with a refusal, which reaches this line so
    // that the user sees the plan behind the refusal.
    for (const std::string& l : LinhasDaPrevisao(plano, *previsao)) out << l << '\n';
    out << '\n';
    switch (s) {
        case SituacaoDaCorrecao::NadaAGravar:
            // --forcar is suggested only when TemEscolhaForcada finds that it would have something
            // to choose.
            if (TemEscolhaForcada(plano))
                out << "--forcar grava cada diferença inteira no primeiro item que se qualifica, mesmo que o dia "
                       "continue diferente depois.\n";
            break;
        case SituacaoDaCorrecao::ForcarDispensado: out << kForcarDispensado << '\n'; break;
        case SituacaoDaCorrecao::Aplicada:
            out << "Correção aplicada; registro " << idDoRegistro << " (para desfazê-la: verificaecf-cli desfazer "
                << idDoRegistro << ")\n";
            break;
        // Only ACorrigir gets here: SemReducao and DadosOk returned above with their one line.
        default: out << "Simulação: nada foi gravado.\n";
    }
}

// Prints the usable records first and the refused files after them, each group in the order the
// folder's content has them; nothing is sorted here.
void EscreverRegistros(Formato formato, const ConteudoDaPasta& pasta, std::ostream& out) {
    const auto servidor = [](const Destino& d) { return d.host + ":" + std::to_string(d.porta); };
    // The seal as listed: its name, and why where it is not this installation's.
    const auto selo = [](const RegistroDeCorrecao& r) {
        const std::string nome = NomeDoSelo(r.selo);
        return r.selo == SeloDoRegistro::Confere || r.selo == SeloDoRegistro::SemSelo
                   ? nome
                   : nome + " (" + TextoDoMotivoDoSelo(r) + ")";
    };
    // One list holds two shapes of object. A record has "id", while a refused file has "arquivo",
    // "estado" and "motivo", so a reader tells them apart by the key.
    if (formato == Formato::Json) {
        J lista = J::array();
        for (const RegistroDeCorrecao& r : pasta.registros)
            lista.push_back({{"id", r.id},
                             {"quando", r.quando},
                             {"tipo", NomeDoTipo(r)},
                             {"servidor", servidor(r.destino)},
                             {"banco", r.destino.banco},
                             {"usuario", r.destino.usuario},
                             {"serie", r.plano.dia.serie},
                             {"data", TextoIso(r.plano.dia.dia)},
                             {"regra", NomeDaRegra(r.plano.regra)},
                             {"alteracoes", r.plano.alteracoes.size()},
                             {"estado", NomeDoEstado(r.estado)},
                             {"selo", NomeDoSelo(r.selo)},
                             {"motivo_do_selo", TextoDoMotivoDoSelo(r)},
                             {"selado", r.selo == SeloDoRegistro::Confere}});
        for (const ArquivoRecusado& a : pasta.recusados)
            lista.push_back({{"arquivo", a.arquivo},
                             {"estado", NomeDaRecusa(a)},
                             {"motivo", TextoDoDefeito(a.defeito)}});
        out << TextoJson(lista) << '\n';
        return;
    }
    // Both lists must be empty for this message: a folder with only refused files still gets a
    // table, so that they are noticed.
    if (pasta.registros.empty() && pasta.recusados.empty()) {
        out << "Nenhuma correção registrada em " << PastaDeCorrecoes() << ".\n";
        return;
    }
    // The starting widths cover the headings, such as 8 for "Servidor" and 10 for "Impressora";
    // the loops below only widen them.
    std::size_t larguraId = 15, larguraTipo = 4, larguraServidor = 8, larguraBanco = 5, larguraSerie = 10;
    for (const RegistroDeCorrecao& r : pasta.registros) {
        larguraId = std::max(larguraId, r.id.size());
        // The type is measured with LarguraDoTexto and the other columns by bytes. UTF-8 never
        // takes fewer bytes than characters, so a byte count can make a column wider but not too
        // narrow.
        larguraTipo = std::max(larguraTipo, LarguraDoTexto(NomeDoTipo(r)));
        larguraServidor = std::max(larguraServidor, servidor(r.destino).size());
        larguraBanco = std::max(larguraBanco, r.destino.banco.size());
        larguraSerie = std::max(larguraSerie, r.plano.dia.serie.size());
    }
    // Refused files put their name in the ID column, so it has to fit them as well.
    for (const ArquivoRecusado& a : pasta.recusados) larguraId = std::max(larguraId, a.arquivo.size());
    const auto linha = [&](const std::string& id, const std::string& quando, const std::string& tipo,
                           const std::string& serv, const std::string& banco, const std::string& serie,
                           const std::string& dia, const std::string& regra, const std::string& n,
                           const std::string& estado, const std::string& seloDoRegistro) {
        // The last cell is not padded. With an empty seal the state is the last one and is left as
        // it is, so a long reason for a refusal does not end in blanks.
        std::string l = Alinhar(id, larguraId) + "  " + Alinhar(quando, 19) + "  " + Alinhar(tipo, larguraTipo) + "  " +
                        Alinhar(serv, larguraServidor) + "  " + Alinhar(banco, larguraBanco) + "  " +
                        Alinhar(serie, larguraSerie) + "  " + Alinhar(dia, 10) + "  " + Alinhar(regra, 14) + "  " +
                        Alinhar(n, 10, true) + "  " +
                        (seloDoRegistro.empty() ? estado : Alinhar(estado, 12) + "  " + seloDoRegistro);
        out << l << '\n';
    };
    linha("ID", "Quando", "Tipo", "Servidor", "Banco", "Impressora", "Dia", "Regra", "Alterações", "Estado", "Selo");
    for (const RegistroDeCorrecao& r : pasta.registros)
        linha(r.id, r.quando, NomeDoTipo(r), servidor(r.destino), r.destino.banco, r.plano.dia.serie,
              TextoBrasileiro(r.plano.dia.dia), NomeDaRegra(r.plano.regra), std::to_string(r.plano.alteracoes.size()),
              NomeDoEstado(r.estado), selo(r));
    // The empty cells keep the state under its heading; the reason is joined to it because such a
    // file has no record data to show.
    for (const ArquivoRecusado& a : pasta.recusados)
        linha(a.arquivo, "", "", "", "", "", "", "", "",
              std::string(NomeDaRecusa(a)) + " (" + TextoDoDefeito(a.defeito) + ")", "");
}
