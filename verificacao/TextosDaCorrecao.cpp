/*
 * Puts a correction plan into Portuguese: its refusal, causes, warnings and the rows of its
 * preview. LinhasDaPrevisao joins the parts in order, with the title first, then the warnings, the
 * causes and the table. PlanoDeCorrecao brings the reduction's totals, the totals before and the
 * writes, and PrevisaoDeCorrecao brings the totals after. The code here only formats: it writes
 * nothing to the database and keeps no state between calls. Remaining differences are shown as the
 * reduction minus the forecast, so a negative one means the items add up to more.
 */
#include "TextosDaCorrecao.h"

#include <cstdio>

#include "Relatorio.h"
#include "Textos.h"
#include "TextosDoConfronto.h"
#include "TextosDosDetalhes.h"

// The full name, for sentences and for the preview's table; RotuloDoTotal gives the shorter labels
// of the period's columns.
const char* NomeDoTotal(Total t) {
    switch (t) {
        case kVB: return "VB";
        case kCanc: return "Cancelamentos";
        case kDesc: return "Descontos";
        case kAcres: return "Acréscimos";
        case kLiquido: return "Líquido";
    }
    return "";
}

const char* PalavraDaColuna(ColunaItem c) {
    switch (c) {
        case ColunaItem::valUn: return "preço unitário";
        case ColunaItem::valDesconto: return "desconto";
        case ColunaItem::valAcrecimo: return "acréscimo";
        case ColunaItem::qtde: return "quantidade";
        case ColunaItem::cancelado: return "cancelado";
    }
    return "";
}

std::string TextoDoValor(ColunaItem c, Currency v) {
    // The cancelled mark travels in a Currency like the other columns but is not an amount, so it
    // has its own text.
    return c == ColunaItem::cancelado ? TextoDoCancelado(v) : MoedaParaTexto(v);
}

namespace {

std::string Valor(Currency c) { return MoedaParaTexto(c); }

// "1", "1 e 2", "1, 2 e 3".
std::string Enumerar(const std::vector<std::string>& v) {
    std::string t;
    // The test for the first element comes before the one for the last because in a list of one
    // they are the same element, which must get no separator. With three, the separators are none,
    // ", " and " e ".
    for (std::size_t i = 0; i < v.size(); ++i) t += (i == 0 ? "" : i + 1 == v.size() ? " e " : ", ") + v[i];
    return t;
}

}  // namespace

// Gives a fragment without a capital or a final period, which TextoDaCausa sets after the old and
// new values; no reason gives an empty text.
std::string TextoDoMotivo(const Alteracao& a) {
    switch (a.motivo) {
        case MotivoDaAlteracao::Nenhum: break;
        case MotivoDaAlteracao::PrecoHabitual:
            // The count of rows behind the usual price is shown with where they came from: other
            // items of the same day, or those of the kDiasDePrecos days before it.
            return "o preço habitual do produto " + std::to_string(a.idProduto) + " (" +
                   std::to_string(a.linhasDoHabitual) +
                   (a.habitualDoDia ? " outros itens do dia)"
                                    : " itens dos " + std::to_string(kDiasDePrecos) + " dias anteriores)");
        case MotivoDaAlteracao::ValorDoArquivo: return "o valor do arquivo da impressora";
        case MotivoDaAlteracao::ParteDoSubtotal:
            // Only valDesconto selects the discount; any other column is worded as the surcharge,
            // so this reason must be used with those two columns alone.
            return std::string("a parte do item no ") +
                   NomeDoAchado(a.coluna == ColunaItem::valDesconto ? TipoDeAchado::DescontoNoSubtotal
                                                                    : TipoDeAchado::AcrescimoNoSubtotal) +
                   " do arquivo";
    }
    return "";
}

namespace {

// A refusal for no row, in words.
std::string TextoDoPasso(const MotivoDaRecusa& m, Regra regra) {
    using Passo = MotivoDaRecusa::Passo;
    // These two steps are answered first because their sentences are not built on the fragment and
    // the column prepared below for a single total.
    if (m.passo == Passo::NaoConferem) return "as gravações possíveis não fazem os cinco totais conferirem.";
    // Two amounts are told apart here: `valor` is how much VB differs, and `vb` is how much
    // settling the other four totals would move it.
    if (m.passo == Passo::VB)
        return "VB difere em " + Valor(m.valor) + ", mas acertar os outros quatro totais o mudaria em " + Valor(m.vb) +
               ": nenhuma gravação de preço unitário, desconto ou acréscimo faz os cinco conferirem.";
    // Shared by the remaining steps, which place it in the middle or at the start of their
    // sentence; hence the small letter.
    const std::string diferenca = "a diferença de " + std::string(NomeDoTotal(m.total)) + " (" + Valor(m.valor) + ")";
    const ColunaItem coluna = ColunaDaCorrecao(m.total);
    switch (m.passo) {
        case Passo::NenhumQualifica: {
            // Each text ends in a blank because "do dia" follows it directly. VB and Líquido share
            // the last one, as any item sold may take their difference.
            const char* quais = m.total == kCanc    ? "cancelado "
                                : m.total == kDesc  ? "vendido com desconto "
                                : m.total == kAcres ? "vendido com acréscimo "
                                                    : "vendido ";
            return std::string("nenhum item ") + quais + "do dia pode receber " + diferenca + ".";
        }
        case Passo::ValorNaoPositivo:
            return "nenhum item do dia pode receber " + diferenca + ": o valor de cada um ficaria zero ou negativo.";
        case Passo::NaoCabe: {
            // When the plan gives no number of decimal places, the sentence says 4.
            const std::string emCasas = std::to_string(m.casas.value_or(4)) + " casas decimais";
            // A unit price is multiplied by the quantity, so the difference has to be divided by
            // it first: 0,10 over a quantity of 3 gives 0,0333..., which no price of 4 places
            // holds exactly. The other columns take the difference as it is, so their sentence
            // speaks only of the places.
            return coluna == ColunaItem::valUn
                       ? diferenca +
                             " não cabe exatamente no preço unitário de nenhum item: dividida pela "
                             "quantidade de cada um, não dá um preço de " +
                             emCasas + "."
                       : diferenca + " não cabe no " + PalavraDaColuna(coluna) + " de nenhum item, de " + emCasas + ".";
        }
        // Whatever step is left falls to the sentence below, where the rule takes each item's
        // value to another cent.
        default: break;
    }
    return diferenca + " não move nenhum item em exatamente " + Valor(m.valor) + " no " + NomeDaRegra(regra) +
           ": a regra leva o valor de cada um a outro centavo.";
}

}  // namespace

// Refusals with a fixed cause return a whole sentence at once. The last three leave the switch and
// are explained by TextoDoPasso from the details in plano.motivo.
std::string TextoDaRecusa(const PlanoDeCorrecao& plano) {
    switch (plano.recusa) {
        case RecusaDoPlano::Nenhuma: return "";
        case RecusaDoPlano::OutraRegra:
            // Names the rule opposite to the plan's, the one under which the totals agree.
            return std::string("com ") + NomeDaRegra(OutraRegra(plano.regra)) +
                   " os totais conferem: mude o IAT e filtre de novo.";
        case RecusaDoPlano::Faltam:
            return "parte da diferença é de cupons que faltam na base ou de documentos fora da seleção "
                   "(veja \"Por que difere\"), e sem eles os totais não conferem.";
        case RecusaDoPlano::Suspeita:
            return "o preço unitário que faria os totais conferirem está longe do preço habitual do produto (veja "
                   "\"Suspeita\").";
        case RecusaDoPlano::NenhumItem:
        case RecusaDoPlano::PrecoInexato:
        case RecusaDoPlano::VB: break;
    }
    // The note on null values is added only to the refusals that reach this point, and only when
    // the day has such items; the refusals returned above do not carry it.
    const std::int64_t nulos = plano.motivo.itensNulos;
    return TextoDoPasso(plano.motivo, plano.regra) +
           (nulos == 0
                ? std::string()
                : " O dia tem " + Contado(static_cast<std::size_t>(nulos), "item", "itens") +
                      " com quantidade, preço unitário, desconto ou acréscimo nulo: \"Filtrar\" conta como zero os "
                      "valores que dependem deles.");
}

// Each cause is a complete sentence. The first two explain differences that the correction leaves
// alone, the last two explain values it changes.
std::string TextoDaCausa(const CausaDoPlano& c) {
    switch (c.tipo) {
        case CausaDoPlano::Tipo::DocumentosFora: {
            std::vector<std::string> documentos;
            for (const DocumentoFora& f : c.documentos)
                documentos.push_back("COO " + std::to_string(f.coo) + " (" + MotivoDeFora(f) + ")");
            // The verb and noun follow the number of documents: one gives "são do documento COO 10
            // (...)", two give "são dos documentos COO 10 (...) e COO 11 (...)".
            return std::string(NomeDoTotal(c.total)) + ": " + Valor(c.valor) +
                   (documentos.size() > 1 ? " são dos documentos " : " são do documento ") + Enumerar(documentos) +
                   ", fora da seleção; a correção não os conta.";
        }
        case CausaDoPlano::Tipo::CuponsFaltando: {
            std::vector<std::string> ccfs;
            for (const std::int64_t ccf : c.ccfs) ccfs.push_back(std::to_string(ccf));
            // The number of coupons is tested twice because the singular and plural differ both
            // before and after the list.
            return std::string(NomeDoTotal(c.total)) + ": " + Valor(c.valor) +
                   (ccfs.size() > 1 ? " são dos cupons CCF " : " são do cupom CCF ") + Enumerar(ccfs) +
                   (ccfs.size() > 1 ? ", que faltam na base" : ", que falta na base") +
                   "; a correção não recria cupons.";
        }
        case CausaDoPlano::Tipo::PrecoHabitual: {
            const Alteracao& a = c.alteracao;
            // Both values are written as money, which suits a unit price; the reason from
            // TextoDoMotivo completes the sentence.
            return "Item " + TextoDoId(a.idItem) + ": " + Valor(a.antigo) + " → " + Valor(a.novo) + ", " +
                   TextoDoMotivo(a) + ".";
        }
        case CausaDoPlano::Tipo::AjusteDoSubtotal:
            return FraseDoAchado(c.achado) +
                   ": os itens do cupom passam a somar o do arquivo, a diferença repartida "
                   "pelo valor de cada item, a centavos, os centavos que sobram aos maiores itens primeiro.";
    }
    return "";
}

std::vector<std::string> CausasEmTexto(const PlanoDeCorrecao& plano) {
    std::vector<std::string> l;
    for (const CausaDoPlano& c : plano.causas) l.push_back(TextoDaCausa(c));
    return l;
}

namespace {

// Where a finding is, as the preview says it.
std::string Onde(const Achado& a) {
    // The text starts with its article so that callers can put a "d" before it: "d" + "o cupom COO
    // 10 (CCF 5)" reads "do cupom COO 10 (CCF 5)". A new level must start with "a" or "o" too.
    if (NivelDe(a.tipo) == NivelDoAchado::Reducao) return "a redução CRZ " + std::to_string(a.crz);
    const std::string cupom = "o cupom COO " + std::to_string(a.coo) + " (CCF " + std::to_string(a.ccf) + ")";
    if (NivelDe(a.tipo) == NivelDoAchado::Cupom) return cupom;
    // The item's place is built on the coupon's by that same "d": "o item 3 do cupom COO 10 (CCF
    // 5)".
    return "o item " + std::to_string(a.numItem) + " d" + cupom;
}

// An absent value reads "nada", so that it is not taken for a zero.
std::string ValorDoAviso(const std::optional<Currency>& v) { return v ? MoedaParaTexto(*v) : "nada"; }

// Why a finding is not one of the plan's writes.
std::string NaoGravado(const Achado& a) {
    // The types returned inside the switch have no pair of values to correct one by one. The
    // others leave it and share the sentence that sets the file's value against the database's,
    // followed by the first reason that applies.
    switch (a.tipo) {
        case TipoDeAchado::CupomFaltaNoBanco:
        case TipoDeAchado::ItemFaltaNoBanco: return "Falta no banco " + Onde(a) + ": não é criado.";
        case TipoDeAchado::CupomFaltaNoArquivo:
        case TipoDeAchado::ItemFaltaNoArquivo: return "Não está no arquivo " + Onde(a) + " do banco: não é apagado.";
        case TipoDeAchado::ReducaoFaltaNoBanco:
        case TipoDeAchado::ReducaoFaltaNoArquivo: return std::string(NomeDoAchado(a.tipo)) + ": nada é gravado.";
        case TipoDeAchado::ItensDoCupom:
            return "O número de itens d" + Onde(a) + " difere (arquivo " + ValorDoAviso(a.arquivo) + ", banco " +
                   ValorDoAviso(a.banco) + ") e a base não numera os itens: nada é gravado nos itens deste cupom.";
        default: break;
    }
    std::string t = std::string(NomeDoAchado(a.tipo)) + " d" + Onde(a) + " difere (arquivo " + ValorDoAviso(a.arquivo) +
                    ", banco " + ValorDoAviso(a.banco) + "): ";
    // Tested before the level, so that these two types get their own reason whatever level NivelDe
    // gives them.
    if (a.tipo == TipoDeAchado::DescontoNoSubtotal || a.tipo == TipoDeAchado::AcrescimoNoSubtotal)
        return t + "o banco não tem item vendido do cupom que o receba.";
    if (NivelDe(a.tipo) != NivelDoAchado::Item) return t + "a correção pelo arquivo grava só valores de itens.";
    // Reached only by item findings; with no value in the database there is nothing for the file's
    // value to replace.
    if (!a.banco) return t + "o banco não tem um valor a trocar.";
    return t + "a correção pelo arquivo grava só quantidade, valor unitário, desconto, acréscimo e cancelamento.";
}

}  // namespace

std::string TextoDoAviso(const AvisoDoPlano& a) {
    // Filled for the first three types of warning; the last two read `achado` instead, so which
    // member holds data depends on `tipo`.
    const Alteracao& x = a.alteracao;
    switch (a.tipo) {
        case AvisoDoPlano::Tipo::Suspeita:
            return "Suspeita: item " + TextoDoId(x.idItem) + ", " + PalavraDaColuna(x.coluna) + " " + Valor(x.antigo) +
                   " → " + Valor(x.novo) +
                   ", longe do preço habitual do produto (mais de dez vezes ou menos de um décimo); só com \"Corrigir "
                   "mesmo assim\".";
        // Identical rows still allow the write, on one of them. The next case, an item number that
        // is not unique, stops it altogether.
        case AvisoDoPlano::Tipo::LinhasIguais:
            return "O item " + TextoDoId(x.idItem) + " tem " + std::to_string(a.linhas) +
                   " linhas iguais na tabela itens, que não tem chave primária: só uma delas será gravada.";
        case AvisoDoPlano::Tipo::ItemNaoUnico:
            return "O item " + TextoDoId(x.idItem) +
                   " não é único na tabela itens, que não tem chave primária: nada será gravado.";
        case AvisoDoPlano::Tipo::AchadoNaoGravado: return NaoGravado(a.achado);
        case AvisoDoPlano::Tipo::ContinuaDiferente:
            return "Continua diferente depois da correção: " + FraseDoAchado(a.achado) +
                   " (a correção pelo arquivo não grava totais guardados dos cupons, que não movem os cinco totais).";
    }
    return "";
}

std::vector<std::string> AvisosDoPlano(const PlanoDeCorrecao& plano) {
    std::vector<std::string> avisos;
    for (const AvisoDoPlano& a : plano.avisos) avisos.push_back(TextoDoAviso(a));
    return avisos;
}

// The order is fixed: first what the plan as a whole does or refuses, then the other rule, then
// the lack of transactions, and the plan's own warnings last.
std::vector<std::string> AvisosDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao) {
    std::vector<std::string> avisos;
    // A forced plan takes this branch even if it carries a refusal, so "Nada a gravar" is not
    // shown for it.
    if (plano.forcado) {
        std::vector<std::string> continuam;
        // Comparar decides whether a total still differs, and the subtraction only gives the
        // amount to show: 100,00 in the reduction against 99,90 afterwards is listed as 0,10.
        for (int k = 0; k < kTotais; ++k)
            if (Comparar(plano.reducao[k], previsao.depois[k]) != Veredito::Igual)
                continuam.push_back(std::string(NomeDoTotal(static_cast<Total>(k))) + " em " +
                                    MoedaParaTexto(plano.reducao[k] - previsao.depois[k]));
        if (!continuam.empty())
            avisos.push_back("Depois desta correção continuam diferentes: " + Enumerar(continuam) + ".");
        // Shown for every forced plan, even if all totals end up equal. "Abaixo" relies on
        // LinhasDaPrevisao putting the causes after the warnings.
        avisos.push_back("Atenção: \"Corrigir mesmo assim\" grava cada diferença inteira no primeiro item que se "
                         "qualifica, sem considerar as causas encontradas abaixo.");
    } else if (plano.recusa != RecusaDoPlano::Nenhuma) {
        avisos.push_back("Nada a gravar: " + TextoDaRecusa(plano));
    }
    // Where the refusal says so already, not twice.
    if (previsao.outraRegraConfere && (plano.forcado || plano.recusa != RecusaDoPlano::OutraRegra))
        avisos.push_back(std::string("Em ") + NomeDaRegra(OutraRegra(plano.regra)) +
                         " os totais conferem: confira o IAT antes de corrigir.");
    // The server can undo a half-made write only in a table with transactions; without them the
    // old values kept in the correction's record are what is left to go by.
    if (!previsao.transacional)
        avisos.push_back("Atenção: a tabela itens não tem transações; uma falha no meio da gravação não pode ser "
                         "desfeita pelo servidor. O registro da correção guarda os valores antigos.");
    const std::vector<std::string> doPlano = AvisosDoPlano(plano);
    avisos.insert(avisos.end(), doPlano.begin(), doPlano.end());
    return avisos;
}

// Speaks of a write that was stopped, "foi gravado", while the plan's warning about the same
// condition speaks of one to come, "será gravado". Like the next two texts it has no final period.
std::string TextoDoItemNaoUnico(IdItem idItem) {
    return "O item " + TextoDoId(idItem) + " não é único na tabela itens, que não tem chave primária: nada foi gravado";
}

// One text covers both an item that changed and one that is gone, so it does not tell the reader
// which of them happened.
std::string TextoDoItemMudou(IdItem idItem) {
    return "O item " + TextoDoId(idItem) + " mudou ou não existe mais desde a leitura: nada foi gravado";
}

std::string TextoDoArquivoSemODia(const std::string& nome, const DiaDeEcf& dia) {
    return nome + ": o arquivo não tem Redução Z do ECF " + dia.serie + " em " + TextoBrasileiro(dia.dia);
}

std::string TituloDaPrevisao(const PlanoDeCorrecao& plano) {
    char dia[16];
    std::snprintf(dia, sizeof dia, "%02u/%02u/%04d", static_cast<unsigned>(plano.dia.dia.day()),
                  static_cast<unsigned>(plano.dia.dia.month()), static_cast<int>(plano.dia.dia.year()));
    // The file's name is added only when the plan has one, which tells a correction by the
    // printer's file from one worked out without it.
    return "Correção do ECF " + plano.dia.serie + " em " + dia + " (" + NomeDaRegra(plano.regra) + ")" +
           (plano.arquivoEcf.empty() ? "" : " pelo arquivo " + plano.arquivoEcf);
}

// Gives two tables with a blank line between them, the writes and the five totals, then one line
// for each total that would still differ.
std::vector<std::string> TabelaDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao) {
    std::vector<std::string> l;
    if (plano.alteracoes.empty()) {
        l.push_back("Nada a gravar.");
    } else {
        // The widths of this header and of the rows below must stay the same, column by column, or
        // the table loses its alignment. The last column is not padded.
        l.push_back(Alinhar("Item", 10, false) + Alinhar("CCF", 8, true) + Alinhar("COO", 8, true) + "  " +
                    Alinhar("Coluna", 16, false) + Alinhar("Antes", 12, true) + " → " + Alinhar("Depois", 12, false) +
                    "Total");
        for (const Alteracao& a : plano.alteracoes)
            l.push_back(Alinhar(TextoDoId(a.idItem), 10, false) + Alinhar(std::to_string(a.ccf), 8, true) +
                        Alinhar(std::to_string(a.coo), 8, true) + "  " + Alinhar(PalavraDaColuna(a.coluna), 16, false) +
                        Alinhar(TextoDoValor(a.coluna, a.antigo), 12, true) + " → " +
                        Alinhar(TextoDoValor(a.coluna, a.novo), 12, false) + NomeDoTotal(a.total));
    }
    l.push_back("");
    l.push_back(Alinhar("Total", 16, false) + Alinhar("ECF", 14, true) + Alinhar("Antes", 14, true) +
                Alinhar("Depois", 14, true));
    // The totals are listed even when there is nothing to write, so the reader still sees how the
    // reduction and the items compare.
    for (int k = 0; k < kTotais; ++k)
        l.push_back(Alinhar(NomeDoTotal(static_cast<Total>(k)), 16, false) +
                    Alinhar(MoedaParaTexto(plano.reducao[k]), 14, true) +
                    Alinhar(MoedaParaTexto(plano.antes[k]), 14, true) +
                    Alinhar(MoedaParaTexto(previsao.depois[k]), 14, true));
    // The test for writes is in the loop's condition, so a plan without any skips these lines,
    // which speak of what is left after a correction.
    for (int k = 0; k < kTotais && !plano.alteracoes.empty(); ++k) {
        if (Comparar(plano.reducao[k], previsao.depois[k]) == Veredito::Igual) continue;
        l.push_back(std::string(NomeDoTotal(static_cast<Total>(k))) + " continua diferente em " +
                    MoedaParaTexto(plano.reducao[k] - previsao.depois[k]) + " depois da correção.");
    }
    return l;
}

std::vector<std::string> LinhasDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao) {
    std::vector<std::string> l{TituloDaPrevisao(plano)};
    // Warnings go right under the title, before any figures, so a refusal or a lack of
    // transactions is read first.
    const std::vector<std::string> avisos = AvisosDaPrevisao(plano, previsao);
    l.insert(l.end(), avisos.begin(), avisos.end());
    l.push_back("");
    // The heading, the causes and their closing blank line come together or not at all, so a plan
    // without causes leaves no empty section.
    if (!plano.causas.empty()) {
        l.push_back("Por que difere");
        for (const CausaDoPlano& c : plano.causas) l.push_back("  " + TextoDaCausa(c));
        l.push_back("");
    }
    const std::vector<std::string> tabela = TabelaDaPrevisao(plano, previsao);
    l.insert(l.end(), tabela.begin(), tabela.end());
    return l;
}
