/*
 * Scripted answers stand in for the person at the preview. Each case loads a FonteEmMemoria, wraps
 * it in a FabricaEmMemoria and gives CorrigirDia a Respostas port, which hands back one prepared
 * answer per preview. The result object then shows how the run ended, the port shows which choices
 * were offered, and the item values read before and after show whether anything was written. The
 * answers scripted here cancel, ask for the first rows or change the rule, so the values must come
 * out unchanged.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorrigirDia.h"
#include "DiaDeCorrecao.h"
#include "Erro.h"
#include "FabricaEmMemoria.h"
#include "FonteEmMemoria.h"
#include "Separador.h"
#include "TextosDaCorrecao.h"

// The correction's use case on small printer-days of the in-memory source: which answers the
// preview offers, what each answer ends in, and that nothing is written unless the answer is to write.

namespace {

// Answers the previews in turn, and keeps what each offered.
class Respostas : public casos::PortaDaCorrecao {
public:
    explicit Respostas(std::vector<RespostaDaPrevia> respostas) : respostas_(std::move(respostas)) {}
    RespostaDaPrevia Confirmar(const casos::PreviaAConfirmar& p) override {
        // The offer is recorded before the answer is picked, so the number of offers less one is
        // the index of the answer due: at the second preview oferecidas is two long and
        // respostas_[1] is returned. A preview beyond the script makes at() throw
        // std::out_of_range, so an extra question cannot get an invented answer.
        oferecidas.push_back({p.plano.forcado, p.corrigir, p.forcar, p.mudarRegra});
        return respostas_.at(oferecidas.size() - 1);
    }
    struct Oferta {
        // The cases fill these by position: {false, true, false, false} is a plan not forced whose
        // preview offers only to correct.
        bool forcado, corrigir, forcar, mudarRegra;
        bool operator==(const Oferta&) const = default;
    };
    std::vector<Oferta> oferecidas;

private:
    std::vector<RespostaDaPrevia> respostas_;
};

// A missing value becomes NULL, distinct from a stored zero, and the dot is passed explicitly, so
// the text does not depend on the separator the test sets.
std::vector<std::string> Valores(const FonteEmMemoria& fonte) {
    std::vector<std::string> v;
    for (const LinhaItem& i : fonte.itens)
        v.push_back((i.valUn ? DecimalExato(*i.valUn, '.') : "NULL") + "|" +
                    (i.valDesconto ? DecimalExato(*i.valDesconto, '.') : "NULL"));
    return v;
}

TEST(CasoCorrigirDia, CadaRespostaDaPreviaTerminaNoSeuDesfecho) {
    SetDecimalSeparator(',');
    using R = RespostaDaPrevia;
    using D = casos::DesfechoDaCorrecao;
    using O = Respostas::Oferta;
    const auto precoAlto = ComPrecoAlto();
    // CorrigirMesmoAssim is answered in two situations. On a plan that writes it was not offered,
    // and the run ends in ForcarDispensado after one preview. On a refusal it brings a second
    // preview, now of a forced plan that can be corrected, so that case needs two answers.
    const struct {
        const char* caso;
        std::vector<ItemVendido> itens;
        int cupons;
        std::vector<int> perdidos;
        std::vector<R> respostas;
        D desfecho;
        std::vector<O> oferecidas;
        bool forcado;  // the plan the outcome holds is the choice on purpose
    } casos[] = {
        {"a plan that writes, cancelled",
         precoAlto,
         5,
         {},
         {R::Cancelar},
         D::Cancelada,
         {{false, true, false, false}},
         false},
        {"a plan that writes, the first rows asked for instead",
         precoAlto,
         5,
         {},
         {R::CorrigirMesmoAssim},
         D::ForcarDispensado,
         {{false, true, false, false}},
         false},
        {"a plan that writes, the other rule asked for",
         precoAlto,
         5,
         {},
         {R::MudarRegra},
         D::MudarRegra,
         {{false, true, false, false}},
         false},
        {"a refusal, cancelled",
         Base({{6, 600, "1", "10"}}),
         6,
         {5},
         {R::Cancelar},
         D::Cancelada,
         {{false, false, true, false}},
         false},
        {"a refusal, the first rows on purpose shown again, then cancelled",
         Base({{6, 600, "1", "10"}}),
         6,
         {5},
         {R::CorrigirMesmoAssim, R::Cancelar},
         D::Cancelada,
         {{false, false, true, false}, {true, true, false, false}},
         true},
        {"every total agrees: nothing asked", Base({}), 5, {}, {}, D::DadosOk, {}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        FonteEmMemoria fonte;
        CarregarDia(fonte, c.itens, c.cupons, {}, c.perdidos);
        FabricaEmMemoria fabrica(fonte);
        Respostas porta(c.respostas);
        const std::vector<std::string> antes = Valores(fonte);
        casos::ResultadoDaCorrecao r;
        casos::CorrigirDia(fabrica, Pedido{{"PX01", kDiaDaCorrecao}, Regra::Arredondamento, false, false, true}, porta,
                           r);
        EXPECT_EQ(r.desfecho, c.desfecho);
        EXPECT_EQ(porta.oferecidas, c.oferecidas);
        // Cancelling the second preview does not bring the refused plan back: the result keeps the
        // forced one.
        EXPECT_EQ(r.registro.plano.forcado, c.forcado);
        EXPECT_TRUE(r.registro.id.empty());
        EXPECT_EQ(Valores(fonte), antes);
        // A second preview must reuse the connection, not open another.
        EXPECT_EQ(fabrica.conexoes, 1);
        EXPECT_TRUE(r.iniciada);
        // The forecast exists in each case that reached a preview; DadosOk ends before one is
        // made.
        EXPECT_EQ(r.previsao.has_value(), c.desfecho != D::DadosOk);
    }
}

// The day checked by itself: with no reduction nothing is planned to ask about; a day another
// corrector holds is refused after the connection, before anything is read.
TEST(CasoCorrigirDia, SemReducaoOuDiaTravadoNaoPergunta) {
    SetDecimalSeparator(',');
    FonteEmMemoria fonte;
    CarregarDia(fonte, Base({}), 5);
    FabricaEmMemoria fabrica(fonte);
    // With no answers scripted, a preview in either half of this test would throw from at().
    Respostas porta({});
    casos::ResultadoDaCorrecao r;
    casos::CorrigirDia(fabrica, Pedido{{"PX01", std::chrono::year(2017) / 1 / 20}, Regra::Arredondamento}, porta, r);
    EXPECT_EQ(r.desfecho, casos::DesfechoDaCorrecao::SemReducao);
    EXPECT_TRUE(porta.oferecidas.empty());

    fonte.diasTravadosPorOutra = true;
    casos::ResultadoDaCorrecao travado;
    try {
        casos::CorrigirDia(fabrica, Pedido{{"PX01", kDiaDaCorrecao}, Regra::Arredondamento}, porta, travado);
        ADD_FAILURE() << "no error";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Texto(), kOutraCorrecao);
    }
    // The result is the caller's own object, so what was set before the throw can still be read
    // here.
    EXPECT_TRUE(travado.iniciada);
    EXPECT_TRUE(porta.oferecidas.empty());
}

}  // namespace
